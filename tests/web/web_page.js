// The web page under test: the built site served on the loopback interface,
// opened in headless Chromium or Firefox through puppeteer-core, and read
// back from xterm.js's buffer.  Shared by the page tests and the web
// benchmark.  SORTDEMO_BROWSER chooses the browser: chromium (the default)
// or firefox.
'use strict';

const {before, after} = require('node:test');
const {spawn} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const browserName = process.env.SORTDEMO_BROWSER || 'chromium';
if (browserName !== 'chromium' && browserName !== 'firefox') {
  throw new Error(`SORTDEMO_BROWSER is chromium or firefox, not ${browserName}`);
}

const repo = path.resolve(__dirname, '..', '..');
const siteDir = process.env.SORTDEMO_SITE || path.join(repo, 'build-web', 'site');

// Rows 1 to 16 of the menu, from the one copy the C++ tests read too:
// tests/menu_rows.txt, with the times, the sound setting and the delay
// filled in.
const menuTemplate = fs.readFileSync(path.join(repo, 'tests', 'menu_rows.txt'), 'utf8').replace(/\n$/, '').split('\n');
function menuRows({bubble = '0.00000', brute = '0.00000', sound = 'FALSE', delay = 0} = {}) {
  return menuTemplate.map((row) => row.replace('{bubble}', bubble).replace('{brute}', brute)
      .replace('{sound}', sound).replace('{delay}', String(delay)));
}

// The screens the program draws, as rows of text with trailing blanks cut.
const indent = ' '.repeat(7);
const screens = {
  top: menuTemplate[0],
  title: menuTemplate[1],
  subtitle: menuTemplate[2],
  blankBox: indent + '║' + ' '.repeat(61) + '║░',
  bottom: menuTemplate[3],
  shadow: menuTemplate[4],
  prompt: menuTemplate[15],
  done: 'Sort Completed. Press Enter to Continue.',
  farewell: indent + 'Program Ended. Have a nice day!',
  again: indent + 'Press Enter to start again.',
  barGlyph: '☻',
};

// The site served on 127.0.0.1, on a port the system picks, by
// scripts/serve-web.py, the server make serve-web runs, or on `port`.
// close() stops it; a test that wants the network gone stops it early.
async function serveSite(dir = siteDir, port = 0) {
  const server = spawn('python3', [path.join(repo, 'scripts', 'serve-web.py'), '--port', String(port), '--directory', dir],
    {stdio: ['ignore', 'pipe', 'ignore']});
  const exited = new Promise((resolve) => server.once('exit', resolve));
  // Not left behind by a test that ends early.
  const stop = () => server.kill();
  process.once('exit', stop);
  exited.then(() => process.removeListener('exit', stop));
  const url = await new Promise((resolve, reject) => {
    server.stdout.setEncoding('utf8');
    server.stdout.once('data', (line) => resolve(/http:\/\/\S+/.exec(line)[0]));
    exited.then((code) => reject(new Error(`serve-web.py ended: ${code}`)));
  });
  return {
    url,
    close: async () => {
      if (server.exitCode === null && server.signalCode === null) server.kill();
      await exited;
    },
  };
}

// The system's browser: SORTDEMO_CHROMIUM or SORTDEMO_FIREFOX, or the first
// of its names on PATH.
const browserPrograms = {
  chromium: {variable: 'SORTDEMO_CHROMIUM', names: ['chromium', 'chromium-browser']},
  firefox: {variable: 'SORTDEMO_FIREFOX', names: ['firefox-esr', 'firefox']},
};
function findBrowser(name = browserName) {
  const {variable, names} = browserPrograms[name];
  if (process.env[variable]) return process.env[variable];
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const program of names) {
      const candidate = path.join(dir, program);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  throw new Error(`${names[0]} not found: install it (scripts/ensure-deps.sh test) or set ${variable}`);
}

// The headless browser with a profile of its own that is removed on close.
// It is kept off the network: nothing it needs is outside this machine.
// Both let a page sound only after the user has pressed a key or tapped.
// `reducedMotion` has it ask pages for less motion; `scrollBars` gives it
// classic scroll bars that take room, as a desktop without overlay scroll
// bars has, in place of none.
async function launchBrowser({reducedMotion = false, scrollBars = false} = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), `sortdemo-${browserName}-`));
  let browser;
  if (browserName === 'firefox') {
    // Firefox through WebDriver BiDi; puppeteer-core's profile settings keep
    // it from updating and from reaching out.  Without a sound server its
    // audio contexts never start, unless on its stand-in for a device.
    browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath: findBrowser(),
      headless: true,
      userDataDir: profile,
      extraPrefsFirefox: {
        'media.autoplay.default': 1,
        'media.autoplay.blocking_policy': 0,
        'media.cubeb.force_mock_context': true,
        ...(reducedMotion ? {'ui.prefersReducedMotion': 1} : {}),
        ...(scrollBars ? {'widget.gtk.overlay-scrollbars.enabled': false, 'ui.useOverlayScrollbars': 0} : {}),
      },
    });
  } else {
    const args = [
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--no-first-run', '--disable-quic', '--autoplay-policy=user-gesture-required',
    ];
    if (reducedMotion) args.push('--force-prefers-reduced-motion');
    // Chromium's sandbox cannot start as root; for anyone else it stays on.
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    browser = await puppeteer.launch({
      executablePath: findBrowser(),
      headless: true,
      pipe: true,
      userDataDir: profile,
      args,
      ignoreDefaultArgs: scrollBars ? ['--hide-scrollbars'] : [],
    });
  }
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, {recursive: true, force: true});
  };
  return browser;
}

// The demo in a fresh page; the returned object reads its screen and types.
// `view` is puppeteer's viewport (deviceScaleFactor, isMobile, hasTouch too).
// `rows` is a visitor's choice of rows made before the page loads, 'whole'
// (all 50) or 'taller' (the chart at half height), kept in the tab as the
// switch keeps it; without it the page chooses by the size of the view.
async function openDemo(browser, url, view = {}, {rows} = {}) {
  const page = await browser.newPage();
  if (rows) {
    await page.evaluateOnNewDocument((choice) => {
      // Not in the blank page a tab starts with.
      if (location.protocol.startsWith('http')) sessionStorage.setItem('sortdemo.rows', choice);
    }, rows);
  }
  const problems = [];
  const requests = [];
  page.on('request', (req) => requests.push(req.url()));
  const uncaught = [];
  page.on('pageerror', (err) => {
    problems.push(String(err));
    uncaught.push(String(err));
  });
  page.on('console', (msg) => {
    if (msg.type() === 'error' || msg.type() === 'warning') problems.push(msg.text());
  });
  await page.setViewport({width: 1280, height: 900, ...view});
  const started = Date.now();
  await page.goto(url, {waitUntil: 'load'});
  const demo = new Demo(page, problems, requests, started);
  demo.uncaught = uncaught;  // the errors the page did not catch
  return demo;
}

class Demo {
  constructor(page, problems, requests, started) {
    this.page = page;
    this.problems = problems;   // errors and warnings from the page
    this.requests = requests;   // every address the page asked for
    this.started = started;     // Date.now() when loading began
  }

  // Rows 1 to 50 as text, trailing blanks cut; those below the terminal's
  // rows (26 with the taller rows) empty.
  async rows() {
    return this.page.evaluate(() => {
      const buffer = Module.terminal.buffer.active;
      const out = [];
      for (let y = 0; y < 50; ++y) {
        const line = y < Module.terminal.rows ? buffer.getLine(buffer.viewportY + y) : null;
        out.push(line ? line.translateToString(true).replace(/ +$/, '') : '');
      }
      return out;
    });
  }

  // The chart at half height, rows 1 to 23 with two bars a row, as bars
  // (the upper bar of a row first) and the rows holding a mark right of
  // them; null while a row holds anything else.  A cell is the upper bar's
  // (upper half block), the lower's (lower half block), both of one colour
  // (full block), or both, the other bar as the background.
  async halfChart() {
    return this.page.evaluate(() => {
      const buffer = Module.terminal.buffer.active;
      const bars = [];
      const marks = [];
      for (let y = 0; y < 23; ++y) {
        const line = buffer.getLine(buffer.viewportY + y);
        const upper = {len: 0, colour: -1};
        const lower = {len: 0, colour: -1};
        let x = 0;
        for (;; ++x) {
          const cell = line.getCell(x);
          const glyph = cell ? cell.getChars() : '';
          const back = cell && cell.isBgPalette() && cell.getBgColor() > 0 ? cell.getBgColor() : 0;
          const ink = cell ? cell.getFgColor() : 0;
          const up = glyph === '\u2588' || glyph === '\u2580' ? ink : glyph === '\u2584' && back ? back : 0;
          const down = glyph === '\u2588' || glyph === '\u2584' ? ink : glyph === '\u2580' && back ? back : 0;
          if (!up && !down) break;
          // Each bar is one run from column 1.
          if ((up && upper.len < x) || (down && lower.len < x)) return null;
          if (up) upper.len = x + 1, upper.colour = upper.colour < 0 ? up : upper.colour;
          if (down) lower.len = x + 1, lower.colour = lower.colour < 0 ? down : lower.colour;
        }
        const rest = line.translateToString(true, x).trim();
        if (rest === '\u25c4') marks.push(y + 1);
        else if (rest !== '') return null;
        if (upper.len === 0) return null;
        bars.push(upper);
        if (y < 22) {
          if (lower.len === 0) return null;
          bars.push(lower);
        }
      }
      return {bars, marks};
    });
  }

  // The colour (the palette entry, which is the PC colour) of a cell, 1-based.
  async colour(col, row) {
    return this.page.evaluate((x, y) => {
      const buffer = Module.terminal.buffer.active;
      const cell = buffer.getLine(buffer.viewportY + y - 1).getCell(x - 1);
      return cell.isFgPalette() ? cell.getFgColor() : -1;
    }, col, row);
  }

  // The bars on rows 1 to 45, or null unless every row holds one: a run of
  // the bar glyph from column 1, all of one colour.
  async chart() {
    return this.page.evaluate((glyph) => {
      const buffer = Module.terminal.buffer.active;
      const bars = [];
      for (let y = 0; y < 45; ++y) {
        const line = buffer.getLine(buffer.viewportY + y);
        const text = line.translateToString(true).replace(/ +$/, '');
        const len = [...text].length;
        if (len === 0 || text !== glyph.repeat(len)) return null;
        const colour = line.getCell(0).getFgColor();
        for (let x = 1; x < len; ++x) if (line.getCell(x).getFgColor() !== colour) return null;
        bars.push({len, colour});
      }
      return bars;
    }, screens.barGlyph);
  }

  // The bars on rows 1 to 45 and the marks right of them, as a paused sort
  // shows them (a bar's colour is that of its first cell), or null while a
  // row holds anything else.
  async pausedChart() {
    return this.page.evaluate((glyph) => {
      const buffer = Module.terminal.buffer.active;
      const bars = [];
      const marks = [];
      for (let y = 0; y < 45; ++y) {
        const line = buffer.getLine(buffer.viewportY + y);
        const text = [...line.translateToString(true).replace(/ +$/, '')];
        let len = 0;
        while (text[len] === glyph) ++len;
        if (len === 0) return null;
        const rest = text.slice(len).join('');
        if (rest.trim() === '\u25c4') marks.push({col: text.length, row: y + 1});
        else if (rest.trim() !== '') return null;
        bars.push({len, colour: line.getCell(0).getFgColor()});
      }
      return {bars, marks};
    }, screens.barGlyph);
  }

  // Waits until `test` holds for the rows, and returns them.
  async waitForRows(test, what, timeoutMs = 10000) {
    const until = Date.now() + timeoutMs;
    let rows;
    for (;;) {
      rows = await this.rows();
      if (test(rows)) return rows;
      if (Date.now() > until) {
        throw new Error(`timed out waiting for ${what}; the screen shows:\n` +
          rows.map((r, i) => `${String(i + 1).padStart(2)}|${r}`).join('\n'));
      }
      await new Promise((r) => setTimeout(r, 20));
    }
  }

  waitForRow(row, text, timeoutMs) {
    return this.waitForRows((rows) => rows[row - 1] === text, `row ${row} to read "${text}"`, timeoutMs);
  }

  // Types keys into the terminal as a user would; "\r" is Enter.
  async type(keys) {
    for (const ch of keys) {
      if (ch === '\r') await this.page.keyboard.press('Enter');
      else await this.page.keyboard.type(ch);
    }
  }

  // Taps the on-screen key that types `key` ("\r" Enter, "\x1b" Esc,
  // "\x7f" Backspace), or each of several in turn, as a finger would.
  async tap(keys) {
    for (const key of keys) {
      // Of the keys that type it (a minus at the delay prompt, Slower in a
      // sort), the one shown.
      const button = await this.page.evaluateHandle((k) => [...document.querySelectorAll('#keys button')]
        .find((b) => b.getAttribute('data-key') === k && b.getClientRects().length), key);
      const element = button.asElement();
      if (!element) throw new Error(`no on-screen key types ${JSON.stringify(key)}`);
      await element.tap();
      await element.dispose();
    }
  }

  // Taps the on-screen key whose id is `id` (pause, step, back, faster,
  // slower, counts), as a finger would.
  async tapKey(id) {
    const button = await this.page.$('#' + id);
    await button.tap();
    await button.dispose();
  }

  // What the page around the terminal says: the state it shows, the hint,
  // the Esc key's label and name, and the on-screen keys a user can see.
  around() {
    return this.page.evaluate(() => {
      const escape = document.getElementById('escape');
      return {
        state: document.getElementById('demo').getAttribute('data-state'),
        hint: document.querySelector('#hint p.shown').textContent,
        escape: [escape.textContent, escape.getAttribute('aria-label')],
        keys: [...document.querySelectorAll('#keys button')]
          .filter((b) => getComputedStyle(b).visibility === 'visible').map((b) => b.textContent),
        reader: [...document.getElementById('reader').children].map((p) => p.textContent),
      };
    });
  }

  // Waits until the page around the terminal shows `state`, and returns it.
  async waitForState(state, timeoutMs = 10000) {
    await this.page.waitForFunction((s) => document.getElementById('demo').getAttribute('data-state') === s,
      {timeout: timeoutMs}, state);
    return this.around();
  }

  // The screen's box on the page, and the view's size.
  screenBox() {
    return this.page.evaluate(() => {
      const r = document.querySelector('#screen .xterm-screen').getBoundingClientRect();
      const view = window.visualViewport;
      return {
        left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height,
        view: view ? [view.width, view.height] : [innerWidth, innerHeight],
      };
    });
  }

  // What the audio side has counted.
  tonesStarted() {
    return this.page.evaluate(() => Module.webHost.tonesStarted);
  }

  // The view, or with `fullPage` the whole page.
  screenshot(file, {fullPage = false} = {}) {
    fs.mkdirSync(path.dirname(file), {recursive: true});
    return this.page.screenshot({path: file, fullPage});
  }
}

// Waits until a bare page, one not opened by openDemo, shows the menu's
// prompt on row 16; `timeout` in ms, or the page's default.
function waitForMenu(page, timeout) {
  return page.waitForFunction((prompt) => window.Module && Module.terminal && Module.terminal.buffer.active
    .getLine(15).translateToString(true).trimEnd() === prompt, {timeout}, screens.prompt);
}

// Chromium's performance counters on `page` (style recalculations, layouts,
// task times): over(ms) gives how much each grew in `ms` ms.
async function performanceCounters(page) {
  const cdp = await page.createCDPSession();
  await cdp.send('Performance.enable');
  const metrics = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics
    .map(({name, value}) => [name, value]));
  return {
    over: async (ms) => {
      const before = await metrics();
      await new Promise((resolve) => setTimeout(resolve, ms));
      const after = await metrics();
      return Object.fromEntries(Object.keys(after).map((name) => [name, after[name] - before[name]]));
    },
  };
}

// A tab in a browser context of its own, where no service worker has kept
// the site's files, whose requests for a path that `hold` matches wait until
// release() is called.  close() closes the context.
async function tabHoldingBack(browser, hold) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setRequestInterception(true);
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  page.on('request', async (req) => {
    if (hold.test(new URL(req.url()).pathname)) await held;
    req.continue();
  });
  return {page, release, close: () => context.close()};
}

// Where a test leaves its screenshots: the test's working folder in the
// build tree, or SORTDEMO_WEB_OUTPUT.
function outputPath(name) {
  return path.join(process.env.SORTDEMO_WEB_OUTPUT || process.cwd(), name);
}

// The site served and a browser started before the tests of the enclosing
// describe block, both closed after them: use `.site` and `.browser`.
function useSiteAndBrowser() {
  const env = {site: null, browser: null};
  before(async () => {
    env.site = await serveSite();
    env.browser = await launchBrowser();
  });
  after(async () => {
    if (env.browser) await env.browser.close();
    if (env.site) await env.site.close();
  });
  return env;
}

// The exchanges a bubble sort of `bars` makes: the pairs out of order by
// length.
function inversions(bars) {
  let count = 0;
  for (let i = 0; i < bars.length; ++i)
    for (let j = i + 1; j < bars.length; ++j) if (bars[j].len < bars[i].len) ++count;
  return count;
}

// What axe-core finds wrong with the page as it stands, but in the elements
// `exclude` selects: a line for each rule broken, with where.  The names
// are checked to hold their visible labels too.
async function axeViolations(page, exclude = []) {
  await page.addScriptTag({path: require.resolve('axe-core/axe.min.js')});
  return page.evaluate(async (excluded) => {
    const context = excluded.length ? {include: [document], exclude: excluded.map((selector) => [selector])} : document;
    const result = await axe.run(context, {rules: {'label-content-name-mismatch': {enabled: true}}});
    return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  }, exclude);
}

// A seed whose first set sorts in few exchanges (220), as the end-to-end
// tests' KnownSeed: a whole sort with its tones takes seconds, not half a
// minute.
const shortSortSeed = 29783051;

module.exports = {
  repo, screens, menuRows, serveSite, launchBrowser, openDemo, waitForMenu, tabHoldingBack, outputPath, siteDir, useSiteAndBrowser,
  browserName, shortSortSeed, inversions, performanceCounters, axeViolations,
};
