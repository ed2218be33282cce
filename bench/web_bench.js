// The web page's figures: the size of the site and of what a browser that
// takes gzip downloads, how soon the first menu is on the screen after
// loading starts, how long fitting the screen to the window takes, how long
// a whole Bubble Sort takes at delay 0 with sound off, how close the
// per-row delay keeps to its length, what the page costs at rest against a
// blank page, and Lighthouse's four scores for a
// phone and for a desktop, in headless Chromium on this machine, the site
// served by scripts/serve-web.py as make serve-web serves it.  Prints the
// figures and whether they meet their targets; exits 0 either way.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const {pathToFileURL} = require('node:url');
const {screens, serveSite, launchBrowser, siteDir, waitForMenu, performanceCounters} = require('../tests/web/web_page.js');

const Loads = 7;
const Sets = 3;
const SortsPerSet = 3;
const Delays = [1, 5, 25];
const DelayRuns = 3;
const LighthouseRuns = 3;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

// Every file of the site, by its path in the site, with its size.
function siteBytes(dir) {
  const files = fs.readdirSync(dir, {recursive: true})
    .filter((name) => fs.statSync(path.join(dir, name)).isFile())
    .map((name) => [name.split(path.sep).join('/'), fs.statSync(path.join(dir, name)).size]);
  return {total: files.reduce((sum, [, size]) => sum + size, 0), files};
}

// Milliseconds from the start of loading until the first frame drawn with
// the menu's prompt in the terminal, measured by the page's own clock.
async function firstMenuMs(browser, url) {
  const context = await browser.createBrowserContext();  // an empty cache
  try {
    const page = await context.newPage();
    await page.setViewport({width: 1280, height: 900});
    await page.evaluateOnNewDocument((prompt) => {
      window.menuShownAt = new Promise((resolve) => {
        const look = () => {
          const terminal = window.Module && window.Module.terminal;
          const line = terminal && terminal.buffer.active.getLine(15);
          if (line && line.translateToString(true).replace(/ +$/, '') === prompt) {
            // The frame after this one has the menu painted.
            requestAnimationFrame(() => resolve(performance.now()));
          } else {
            requestAnimationFrame(look);
          }
        };
        requestAnimationFrame(look);
      });
    }, screens.prompt);
    await page.goto(url, {waitUntil: 'load'});
    return await page.evaluate(() => window.menuShownAt);
  } finally {
    await context.close();
  }
}

// The fits of the screen to the window at load and at each of `views`, in
// ms, and the tasks of over 50 ms from the first resize on.
async function fitTimes(browser, url, views) {
  const page = await browser.newPage();
  try {
    await page.evaluateOnNewDocument(() => {
      window.longTasks = [];
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) window.longTasks.push({start: e.startTime, ms: e.duration});
      }).observe({type: 'longtask', buffered: true});
    });
    await openAtMenu(page, url, {width: 1366, height: 768});
    const frames = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    await frames();
    const begin = await page.evaluate(() => performance.now());
    for (const [width, height] of views) {
      await page.setViewport({width, height});
      await frames();
    }
    return await page.evaluate((from) => ({
      fits: performance.getEntriesByName('sortdemo fit').map((e) => e.duration),
      longTasks: window.longTasks.filter((t) => t.start >= from).map((t) => t.ms),
    }), begin);
  } finally {
    await page.close();
  }
}

// Loads the page in `view` (a desktop's, where the screen shows all 50
// rows) and waits for the menu's prompt on row 16.
async function openAtMenu(page, url, view = {width: 1280, height: 900}) {
  if (view) await page.setViewport(view);
  await page.goto(url, {waitUntil: 'load'});
  await waitForMenu(page);
}

// What the page costs at rest, once the cursor has stopped blinking and the
// browser is done with the page's start, against a blank page, in 5 s: the
// main thread's busy time against about:blank's, and the whole renderer's
// (counted in steps of 10 ms) against a blank page whose focused text box
// blinks its caret, as the page's hidden one for the keys does.
async function restCost(browser, url) {
  const page = await browser.newPage();
  try {
    const {over} = await performanceCounters(page);
    await openAtMenu(page, url);
    await new Promise((r) => setTimeout(r, 10000));
    const rest = await over(5000);
    await page.goto('about:blank');
    const blank = await over(5000);
    await page.goto('data:text/html,<textarea style="opacity: 0"></textarea>');
    await page.focus('textarea');
    const textBox = await over(5000);
    return {rest, blank, textBox};
  } finally {
    await page.close();
  }
}

// One Bubble Sort from the menu: milliseconds from Enter to the completion
// prompt on the screen, and the time the menu shows afterwards.
async function timeSort(page, timeoutMs = 30000) {
  await page.evaluate(() => {
    window.sortTimer = {pressed: 0};
    window.sortTimer.listener = Module.terminal.onData((data) => {
      if (data === '\r') window.sortTimer.pressed = performance.now();
    });
  });
  await page.keyboard.type('1');
  await page.keyboard.press('Enter');
  page.setDefaultTimeout(timeoutMs);
  const wallMs = await page.evaluate((done) => new Promise((resolve) => {
    const look = () => {
      const line = Module.terminal.buffer.active.getLine(46);
      if (line.translateToString(true).replace(/ +$/, '') === done) {
        window.sortTimer.listener.dispose();
        resolve(performance.now() - window.sortTimer.pressed);
      } else {
        setTimeout(look, 1);
      }
    };
    look();
  }), screens.done);
  await page.keyboard.press('Enter');
  const shown = await page.waitForFunction(() => {
    const buffer = Module.terminal.buffer.active;
    const prompt = buffer.getLine(15).translateToString(true);
    const time = /1\) Bubble Sort +(\d+\.\d+)/.exec(buffer.getLine(7).translateToString(true));
    return prompt.includes('Choose') && time ? time[1] : false;
  });
  return {wallMs, menuSeconds: Number(await shown.jsonValue())};
}

// Milliseconds from the first row of the first chart, drawn row by row at a
// delay of `delay` ms, to its 45th row, as the terminal takes them in: 44
// pauses, since each row shows at the start of the pause that follows it.
async function firstChartMs(browser, url, delay) {
  const page = await browser.newPage();
  try {
    await openAtMenu(page, url);
    await page.keyboard.type(`10\r${delay}\r`);
    await page.waitForFunction((text) => Module.terminal.buffer.active.getLine(13).translateToString(true)
      .includes(text), {}, `(Setting = ${delay} ms)`);
    await page.evaluate((glyph) => {
      window.chartTimer = new Promise((resolve) => {
        let first = 0;
        const listener = Module.terminal.onWriteParsed(() => {
          const buffer = Module.terminal.buffer.active;
          if (!first && buffer.getLine(0).translateToString(true).startsWith(glyph)) first = performance.now();
          if (first && buffer.getLine(44).translateToString(true).startsWith(glyph)) {
            listener.dispose();
            resolve(performance.now() - first);
          }
        });
      });
    }, screens.barGlyph);
    await page.keyboard.type('1');
    await page.keyboard.press('Enter');
    return await page.evaluate(() => window.chartTimer);
  } finally {
    await page.close();
  }
}

// A whole Bubble Sort at a delay of `delay` ms with sound on: its pauses add
// up to 45 x delay for each chart and 60 ms for each exchange's tone, the
// exchanges counted as the tones started.  Returns the wall time from Enter
// to the completion prompt, the time the menu shows, and that sum.
async function wholeSortPaced(browser, url, delay) {
  const page = await browser.newPage();
  try {
    await openAtMenu(page, url);
    await page.keyboard.type(`10\r${delay}\r8\ry\r`);
    await page.waitForFunction((text) => Module.terminal.buffer.active.getLine(13).translateToString(true)
      .includes(text) && Module.terminal.buffer.active.getLine(11).translateToString(true).includes('TRUE'), {},
    `(Setting = ${delay} ms)`);
    const {wallMs, menuSeconds} = await timeSort(page, 10 * 60 * 1000);
    const exchanges = await page.evaluate(() => Module.webHost.tonesStarted);
    return {wallMs, menuSeconds, exchanges, pausesMs: (exchanges + 1) * 45 * delay + exchanges * 60};
  } finally {
    await page.close();
  }
}

// Lighthouse's navigation report on the page, `runs` times with an empty
// cache and storage, in a tab of `browser`: the median of each category's
// score (0 to 100) and of the load's main figures.  Lighthouse simulates a
// slow network and CPU for the phone; it fetches nothing but the page.
async function lighthouseScores(browser, url, config, runs) {
  const {default: lighthouse} = await import(pathToFileURL(require.resolve('lighthouse')).href);
  const reports = [];
  for (let i = 0; i < runs; ++i) {
    const page = await browser.newPage();
    try {
      const {lhr} = await lighthouse(url, {output: 'json', logLevel: 'error'}, config, page);
      if (lhr.runtimeError) throw new Error(`Lighthouse: ${lhr.runtimeError.message}`);
      reports.push(lhr);
    } finally {
      await page.close();
    }
  }
  const scores = {};
  for (const id of Object.keys(reports[0].categories)) {
    scores[reports[0].categories[id].title] = median(reports.map((lhr) => Math.round(lhr.categories[id].score * 100)));
  }
  const figures = {};
  for (const id of ['first-contentful-paint', 'largest-contentful-paint', 'total-blocking-time', 'cumulative-layout-shift']) {
    figures[id] = median(reports.map((lhr) => lhr.audits[id].numericValue));
  }
  return {scores, figures, all: reports.map((lhr) => Math.round(lhr.categories.performance.score * 100))};
}

async function main() {
  if (!fs.existsSync(path.join(siteDir, 'index.html'))) {
    console.error(`no site in ${siteDir}: run make web first`);
    process.exit(1);
  }
  const size = siteBytes(siteDir);
  console.log('== web page: the site');
  const gzipped = new Map(size.files.filter(([name]) => name.endsWith('.gz')));
  let downloaded = 0;
  for (const [name, bytes] of size.files.filter(([n]) => !n.endsWith('.gz')).sort((a, b) => b[1] - a[1])) {
    const gz = gzipped.get(name + '.gz');
    downloaded += gz === undefined ? bytes : gz;
    console.log(`   ${name.padEnd(22)} ${String(bytes).padStart(9)} bytes, gzip ${String(gz === undefined ? "none" : gz).padStart(9)}`);
  }
  const limit = 2 * 1000 * 1000;
  console.log(`   whole site with the gzips: ${size.total} bytes (${(size.total / 1e6).toFixed(2)} MB); ` +
              `target under 2 MB: ${size.total < limit ? 'met' : 'MISSED'}`);
  console.log(`   a browser that takes gzip downloads ${downloaded} bytes (${(downloaded / 1e6).toFixed(2)} MB)`);

  const site = await serveSite();
  const browser = await launchBrowser();
  try {
    console.log(`== web page: the first menu on the screen, ${Loads} loads, each with an empty cache`);
    const loads = [];
    for (let i = 0; i < Loads; ++i) loads.push(await firstMenuMs(browser, site.url));
    console.log(`   from the start of loading: median ${median(loads).toFixed(0)} ms, ` +
                `largest ${Math.max(...loads).toFixed(0)} ms; ` +
                `target within 2000 ms: ${Math.max(...loads) < 2000 ? 'met' : 'MISSED'}`);

    const views = [[390, 844], [844, 390], [1920, 1080], [1280, 800], [390, 500], [1366, 768]];
    console.log(`== web page: the screen fitted to the window, at load and at ${views.length} resizes, ${Loads} times`);
    const atLoad = [];
    const atResize = [];
    const longTasks = [];
    for (let i = 0; i < Loads; ++i) {
      const {fits, longTasks: tasks} = await fitTimes(browser, site.url, views);
      atLoad.push(fits[0]);
      atResize.push(...fits.slice(1));
      longTasks.push(...tasks);
    }
    console.log(`   a fit at load: median ${median(atLoad).toFixed(2)} ms, largest ${Math.max(...atLoad).toFixed(2)} ms; ` +
                `at a resize: median ${median(atResize).toFixed(2)} ms, largest ${Math.max(...atResize).toFixed(2)} ms`);
    console.log(`   tasks over 50 ms from the first resize on: ${longTasks.length ? longTasks.join(', ') + ' ms' : 'none'}; ` +
                `target none, and no fit over 50 ms: ${!longTasks.length && Math.max(...atLoad, ...atResize) < 50 ? 'met' : 'MISSED'}`);

    console.log(`== web page: Bubble Sort at delay 0, sound off, ${Sets} sets of bars, ${SortsPerSet} sorts each`);
    const page = await browser.newPage();
    await openAtMenu(page, site.url);
    const walls = [];
    for (let set = 0; set < Sets; ++set) {
      if (set > 0) {
        await page.keyboard.type('9');
        await page.keyboard.press('Enter');
      }
      const runs = [];
      for (let i = 0; i < SortsPerSet; ++i) runs.push(await timeSort(page));
      walls.push(...runs.map((r) => r.wallMs));
      console.log(`   set ${set + 1}: Enter to completion prompt ` +
                  runs.map((r) => r.wallMs.toFixed(0)).join(', ') + ' ms; the menu shows ' +
                  runs.map((r) => r.menuSeconds.toFixed(2)).join(', ') + ' s');
    }
    console.log(`   median ${median(walls).toFixed(0)} ms, largest ${Math.max(...walls).toFixed(0)} ms; ` +
                `target within 2000 ms: ${Math.max(...walls) < 2000 ? 'met' : 'MISSED'}`);
    await page.close();

    console.log(`== web page: the first chart at a delay of d ms a row, against 44 x d, ${DelayRuns} runs each`);
    for (const delay of Delays) {
      const ratios = [];
      for (let i = 0; i < DelayRuns; ++i) ratios.push((await firstChartMs(browser, site.url, delay)) / (44 * delay));
      console.log(`   d = ${String(delay).padStart(2)} ms: ` + ratios.map((r) => r.toFixed(3)).join(', '));
    }

    console.log('== web page: at rest at the menu, 5 s, against a blank page');
    {
      const {rest, blank, textBox} = await restCost(browser, site.url);
      const share = (seconds) => (seconds / 5 * 100).toFixed(2) + ' %';
      const mainOver = rest.TaskDuration - blank.TaskDuration;
      const processOver = rest.ProcessTime - textBox.ProcessTime;
      console.log(`   main thread ${share(rest.TaskDuration)} (blank page ${share(blank.TaskDuration)}), ` +
                  `renderer ${share(rest.ProcessTime)} (blank page with a text box ${share(textBox.ProcessTime)}); ` +
                  `${rest.RecalcStyleCount} style recalculations; target within 0.4 % of the blank page's main thread ` +
                  `and 0.5 % of its renderer: ${mainOver < 0.004 * 5 && processOver < 0.005 * 5 ? 'met' : 'MISSED'}`);
    }

    const {desktopConfig} = await import(pathToFileURL(require.resolve('lighthouse')).href);
    console.log(`== web page: Lighthouse, ${LighthouseRuns} runs for each preset, medians`);
    for (const [preset, config] of [['mobile', undefined], ['desktop', desktopConfig]]) {
      const {scores, figures, all} = await lighthouseScores(browser, site.url, config, LighthouseRuns);
      const met = Object.entries(scores).every(([title, score]) => score >= (title === 'Performance' ? 95 : 100));
      console.log(`   ${preset.padEnd(7)} ` + Object.entries(scores).map(([title, score]) => `${title} ${score}`).join(', ') +
                  ` (performance ${all.join(', ')}); target performance 95 or more, the rest 100: ${met ? 'met' : 'MISSED'}`);
      console.log(`           first contentful paint ${figures['first-contentful-paint'].toFixed(0)} ms, ` +
                  `largest ${figures['largest-contentful-paint'].toFixed(0)} ms, ` +
                  `total blocking time ${figures['total-blocking-time'].toFixed(0)} ms, ` +
                  `layout shift ${figures['cumulative-layout-shift'].toFixed(3)}`);
    }

    console.log('== web page: a whole Bubble Sort at a delay of 1 ms with sound on, against its pauses');
    const paced = await wholeSortPaced(browser, site.url, 1);
    console.log(`   ${paced.exchanges} exchanges: pauses and tones ${(paced.pausesMs / 1000).toFixed(3)} s; ` +
                `Enter to completion prompt ${(paced.wallMs / 1000).toFixed(3)} s ` +
                `(${(paced.wallMs / paced.pausesMs).toFixed(4)}x); the menu shows ${paced.menuSeconds.toFixed(2)} s`);
  } finally {
    await browser.close();
    await site.close();
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
