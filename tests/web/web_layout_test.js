// The page's layout: the screen in the PC's 4:3 shape, its rows on whole
// device pixels, the page reflowed to every view without a sideways scroll
// and with nothing for axe to find, the screen whole in the view at 400 %
// zoom with the keys scrolling the page, the same room for the keys in a
// sort, nothing moved when the program starts, a fit that is one short step
// at load and at every resize, and no listener added by clicking about.
'use strict';

const assert = require('node:assert/strict');
const {describe, it} = require('node:test');
const {screens, openDemo, waitForMenu, tabHoldingBack, outputPath, useSiteAndBrowser, browserName, launchBrowser,
  axeViolations} = require('./web_page.js');

function settled(page) {
  return page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

// The views the page is seen in: a desktop's screens, a phone upright and
// sideways, a small phone sideways, a small phone's width with scroll bars
// that take room, and 1280x1024 and 1366x768 at 400 % zoom (WCAG's reflow
// at 320 CSS px).  Those marked short are too low for the screen and the
// keys together: the screen takes the first view, and the page scrolls to
// the keys, downwards only.
const views = [
  {name: '1920x1080', width: 1920, height: 1080},
  {name: '1366x768', width: 1366, height: 768},
  {name: '1280x800@2', width: 1280, height: 800, deviceScaleFactor: 2},
  {name: '390x844', width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true},
  {name: '844x390', width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true},
  {name: '568x320', width: 568, height: 320, deviceScaleFactor: 2, isMobile: true, hasTouch: true},
  {name: '360x640-scrollbars', width: 360, height: 640, scrollBars: true},
  {name: '320x256@4', width: 320, height: 256, deviceScaleFactor: 4, short: true},
  {name: '341x192@4', width: 341, height: 192, deviceScaleFactor: 4, short: true},
];
const zoomed = views.filter((view) => view.name.endsWith('@4'));

// Where everything a visitor sees lies, in CSS px, and the view's size less
// any scroll bar.
function measure(page) {
  return page.evaluate(() => {
    const rect = (el) => {
      const r = el.getBoundingClientRect();
      return {left: r.left, top: r.top + scrollY, right: r.right, bottom: r.bottom + scrollY};
    };
    const hint = document.getElementById('hint');
    return {
      view: [document.documentElement.clientWidth, innerHeight],
      keysHeight: document.getElementById('keys').getBoundingClientRect().height,
      scrollWidth: document.documentElement.scrollWidth,
      title: rect(document.querySelector('h1')),
      screen: rect(document.getElementById('screen')),
      rows: rect(document.querySelector('#screen .xterm-screen')),
      keys: [...document.querySelectorAll('#keys button')]
        .filter((b) => getComputedStyle(b).visibility === 'visible' && b.getClientRects().length)
        .map((b) => ({key: b.textContent, ...rect(b)})),
      rowsSwitch: rect(document.getElementById('rows-switch')),
      terminalRows: Module.terminal.rows,
      hint: {...rect(hint), cut: hint.scrollHeight > hint.clientHeight + 1,
        shown: rect(hint.querySelector('p.shown'))},
      blocks: [...document.querySelectorAll('#demo > *, #controls > *, #about > *')].map((el) => ({
        what: el.id || el.tagName, ...rect(el)})),
    };
  });
}

describe('the layout of the web page', () => {
  const env = useSiteAndBrowser();

  it('reflows to every view: 4:3, rows on device pixels, nothing wider than the view, keys and hint whole', async () => {
    let scrollBarBrowser = null;
    try {
      for (const view of views) {
        const {name, scrollBars, short, ...viewport} = view;
        let browser = env.browser;
        if (scrollBars) browser = scrollBarBrowser = await launchBrowser({scrollBars: true});
        const demo = await openDemo(browser, env.site.url, viewport);
        await demo.waitForRow(16, screens.prompt);
        await settled(demo.page);
        const at = await measure(demo.page);
        const what = `${name}: ${JSON.stringify(at)}`;
        const [width, height] = at.view;
        assert.ok(at.scrollWidth <= width, `${name}: the page scrolls sideways`);
        for (const block of [...at.blocks, ...at.keys]) {
          assert.ok(block.left >= -0.5 && block.right <= width + 0.5, `${name}: ${block.what || block.key} inside`);
        }
        // The screen whole, and in the PC's shape; a screen big enough to
        // read from afar has each row on whole device pixels.
        const rows = {width: at.rows.right - at.rows.left, height: at.rows.bottom - at.rows.top};
        assert.ok(Math.abs(rows.width / rows.height / (4 / 3) - 1) <= 0.02, what);
        assert.ok(at.rows.left >= at.screen.left && at.rows.right <= at.screen.right, what);
        assert.ok(at.rows.top >= at.screen.top && at.rows.bottom <= at.screen.bottom, what);
        assert.ok(at.screen.bottom - at.screen.top <= height, what);
        const dpr = viewport.deviceScaleFactor || 1;
        if (rows.height / at.terminalRows >= 8) {
          const devicePixelsPerRow = rows.height / at.terminalRows * dpr;
          assert.ok(Math.abs(devicePixelsPerRow - Math.round(devicePixelsPerRow)) < 0.01, `${name}: ${devicePixelsPerRow}`);
        }
        // Keys a finger can hit, and the hint under them, whole: at the
        // menu every key but those of the other prompts.
        assert.ok(at.keys.length >= 13, what);
        for (const key of at.keys) {
          assert.ok(key.right - key.left >= 44 && key.bottom - key.top >= 44, `${name}: key ${key.key}`);
          assert.ok(key.bottom <= at.hint.top, `${name}: key ${key.key} above the hint`);
        }
        assert.ok(!at.hint.cut && at.hint.shown.bottom <= at.hint.bottom + 0.5, `${name}: the hint cut`);
        // The switch of rows, under the hint, a target of 24 px each way.
        const rowsSwitch = at.rowsSwitch;
        assert.ok(rowsSwitch.right - rowsSwitch.left >= 24 && rowsSwitch.bottom - rowsSwitch.top >= 24, `${name}: the switch`);
        assert.ok(rowsSwitch.top >= at.hint.bottom, `${name}: the switch under the hint`);
        // The screen in the first view, whole; where there is room, the
        // title, keys and hint too.
        assert.ok(at.screen.top >= 0 && at.screen.bottom <= height + 0.5, what);
        if (!short) {
          for (const block of [at.title, at.screen, ...at.keys, at.hint]) assert.ok(block.bottom <= height + 0.5, what);
          // The screen as large as the view allows: within a row of the
          // width or of the height left free.
          const freeHeight = height - (at.hint.bottom - at.hint.top) - (at.keys.at(-1).bottom - at.keys[0].top);
          assert.ok(rows.width >= width * 0.4 || rows.height >= freeHeight * 0.5, what);
        }
        // Where the page scrolls, all of it.
        await demo.screenshot(outputPath(`web-${name}.png`), {fullPage: Boolean(short)});
        assert.deepEqual(await axeViolations(demo.page), [], name);
        // A sort's keys in the room the line's had, so that the screen keeps
        // its size.
        await demo.type('10\r5\r1\r');
        await demo.waitForState('running');
        await settled(demo.page);
        const sorting = await measure(demo.page);
        assert.equal(sorting.keysHeight, at.keysHeight, `${name}: the keys' room in a sort`);
        assert.deepEqual(sorting.rows, at.rows, `${name}: the screen in a sort`);
        assert.deepEqual(demo.problems, []);
        await demo.page.close();
        if (scrollBars) {
          await scrollBarBrowser.close();
          scrollBarBrowser = null;
        }
      }
    } finally {
      if (scrollBarBrowser) await scrollBarBrowser.close();
    }
  });

  it('at 400 % zoom shows the whole screen first, and the keys scroll the page, not the program', async () => {
    for (const {name, short, ...viewport} of zoomed) {
      const demo = await openDemo(env.browser, env.site.url, viewport);
      await demo.waitForRow(16, screens.prompt);
      await settled(demo.page);
      const place = () => demo.page.evaluate(() => {
        const r = document.querySelector('#screen .xterm-screen').getBoundingClientRect();
        return {top: r.top, bottom: r.bottom, view: innerHeight, scrolled: scrollY,
          focus: document.activeElement.textContent};
      });
      const whole = (at) => at.top >= 0 && at.bottom <= at.view + 0.5;
      let at = await place();
      assert.ok(whole(at) && at.scrolled === 0, `${name}: ${JSON.stringify(at)}`);
      // On to the keys (which the browser may scroll to).
      await demo.page.keyboard.down('Shift');
      await demo.page.keyboard.press('Tab');
      await demo.page.keyboard.up('Shift');
      assert.equal((await place()).focus, '1');
      // The keys that scroll a page scroll this one down to the keys and back
      // to the whole screen (Chromium in steps, for a while), and the
      // program takes none of them.
      const down = (a) => a.scrolled > 0;
      const top = (a) => a.scrolled === 0 && whole(a);
      for (const [key, test] of [['End', down], ['Home', top], ['PageDown', down], ['PageUp', top],
        ['ArrowDown', down], ['ArrowUp', top]]) {
        await demo.page.keyboard.press(key);
        // Until the scroll has come to rest where it goes.
        const until = Date.now() + 5000;
        for (let last = null; Date.now() < until; last = at) {
          await settled(demo.page);
          at = await place();
          if (test(at) && last && last.scrolled === at.scrolled) break;
        }
        assert.ok(test(at) && at.focus === '1', `${name}, ${key}: ${JSON.stringify(at)}`);
      }
      assert.equal((await demo.rows())[15], screens.prompt, `${name}: nothing typed`);
      assert.deepEqual(demo.problems, []);
      await demo.page.close();
    }
  });

  it('keeps the screen\'s box, the keys and the hint where the style sheet put them before any script ran', async () => {
    // The scripts held back until the page has been drawn without them.
    const {page, release, close} = await tabHoldingBack(env.browser, /\.js$/);
    await page.setViewport({width: 1366, height: 768});
    if (browserName === 'chromium') {
      await page.evaluateOnNewDocument(() => {
        window.shifts = [];
        new PerformanceObserver((list) => {
          for (const entry of list.getEntries()) window.shifts.push(entry.value);
        }).observe({type: 'layout-shift', buffered: true});
      });
    }
    const loaded = page.goto(env.site.url, {waitUntil: 'load'});
    const place = () => page.evaluate(() => [document.getElementById('screen'), ...document.querySelectorAll('#controls button'),
      document.getElementById('hint'), document.getElementById('keyboard-note')]
      .map((el) => [el.id || el.textContent, ...Object.values(el.getBoundingClientRect().toJSON())]));
    await page.waitForFunction(() => document.getElementById('hint'));
    await settled(page);
    assert.equal(await page.evaluate(() => typeof Terminal), 'undefined', 'no script has run');
    const before = await place();
    release();
    await loaded;
    await waitForMenu(page);
    await settled(page);
    // The Esc key's label changes with what it does; its place does not.
    const after = (await place()).map((row, i) => [before[i][0], ...row.slice(1)]);
    assert.deepEqual(after, before);
    if (browserName === 'chromium') {
      const shifts = await page.evaluate(() => window.shifts);
      assert.ok(shifts.reduce((a, b) => a + b, 0) < 0.01, `layout shifts ${shifts}`);
    }
    await close();
  });

  it('fits the screen in one short step at load and at each of three resizes, with no long task', async () => {
    const page = await env.browser.newPage();
    await page.setViewport({width: 1366, height: 768});
    // Tasks of more than 50 ms, from the start; Chromium reports them.
    if (browserName === 'chromium') {
      await page.evaluateOnNewDocument(() => {
        window.longTasks = [];
        new PerformanceObserver((list) => {
          for (const entry of list.getEntries()) window.longTasks.push({start: entry.startTime, ms: entry.duration});
        }).observe({type: 'longtask', buffered: true});
      });
    }
    await page.goto(env.site.url, {waitUntil: 'load'});
    await waitForMenu(page);
    await settled(page);
    const resizesBegin = await page.evaluate(() => performance.now());
    for (const [width, height] of [[390, 844], [844, 390], [1920, 1080]]) {
      await page.setViewport({width, height});
      await settled(page);
    }
    const fits = await page.evaluate(() => performance.getEntriesByName('sortdemo fit').map((e) => e.duration));
    assert.ok(fits.length >= 4, `a fit at load and at each resize: ${fits}`);
    for (const ms of fits) assert.ok(ms < 50, `fits of ${fits.map((f) => f.toFixed(1)).join(', ')} ms`);
    if (browserName === 'chromium') {
      const late = (await page.evaluate(() => window.longTasks)).filter((task) => task.start >= resizesBegin);
      assert.deepEqual(late, [], 'no task over 50 ms from the first resize on');
    }
    await page.close();
  });

  it('adds no listener when the page is clicked beside the screen or its keys are pressed', async () => {
    const demo = await openDemo(env.browser, env.site.url);
    await demo.waitForRow(16, screens.prompt);
    await demo.page.evaluate(() => {
      window.listenersAdded = [];
      const add = EventTarget.prototype.addEventListener;
      EventTarget.prototype.addEventListener = function (type, ...rest) {
        window.listenersAdded.push(type);
        return add.call(this, type, ...rest);
      };
      // xterm.js's events are getters that return the function to call.
      const terminal = Module.terminal;
      const onData = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(terminal), 'onData').get;
      Object.defineProperty(terminal, 'onData', {
        get() {
          const subscribe = onData.call(terminal);
          return (...args) => {
            window.listenersAdded.push('terminal data');
            return subscribe(...args);
          };
        },
      });
    });
    for (let i = 0; i < 5; ++i) {
      await demo.page.click('h1');
      await demo.page.click('#hint');
      await demo.page.click('#keys button[data-key="4"]');
      await demo.page.click('#backspace');
    }
    await demo.waitForRow(16, screens.prompt);
    assert.deepEqual(await demo.page.evaluate(() => window.listenersAdded), []);
    // And the keys still reach the program once each.
    await demo.type('12');
    await demo.waitForRow(16, screens.prompt + ' 12');
    assert.deepEqual(demo.problems, []);
  });
});
