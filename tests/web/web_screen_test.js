// The page and its screens: the first menu row for row, the page around the
// terminal, the editing keys, the exit screen with the way back in, and the
// page opened as a file (what screen readers hear is web_reader_test.js's).
'use strict';

const assert = require('node:assert/strict');
const path = require('node:path');
const {describe, it} = require('node:test');
const {pathToFileURL} = require('node:url');
const {screens, menuRows, openDemo, tabHoldingBack, outputPath, siteDir, useSiteAndBrowser, browserName} = require('./web_page.js');

const pcColours = [
  '#000000', '#0000aa', '#00aa00', '#00aaaa', '#aa0000', '#aa00aa', '#aa5500', '#aaaaaa',
  '#555555', '#5555ff', '#55ff55', '#55ffff', '#ff5555', '#ff55ff', '#ffff55', '#ffffff',
];

describe('the web page', () => {
  const env = useSiteAndBrowser();

  it('shows the first menu row for row, in white, with the cursor after the prompt', async () => {
    const demo = await openDemo(env.browser, env.site.url);
    const rows = await demo.waitForRow(16, screens.prompt);
    assert.deepEqual(rows.slice(0, 16), menuRows());
    assert.deepEqual(rows.slice(16), Array(34).fill(''));
    for (const [col, row] of [[8, 1], [9, 2], [8, 7], [8, 16], [49, 16]]) {
      assert.equal(await demo.colour(col, row), 15, `colour of column ${col}, row ${row}`);
    }
    const cursor = await demo.page.evaluate(() => {
      const buffer = Module.terminal.buffer.active;
      return [buffer.cursorX + 1, buffer.cursorY + 1];
    });
    assert.deepEqual(cursor, [screens.prompt.length + 2, 16]);
    await demo.screenshot(outputPath('web-menu.png'));
    assert.deepEqual(demo.problems, []);
  });

  it('fits an 80x50 black screen on a laptop screen, with a title and a line that says what to do', async () => {
    // A 1366x768 laptop screen less the browser's own bars.
    const demo = await openDemo(env.browser, env.site.url, {width: 1366, height: 660});
    await demo.waitForRow(16, screens.prompt);
    await demo.waitForState('menu');
    const page = await demo.page.evaluate(() => {
      const box = (el) => {
        const r = el.getBoundingClientRect();
        return {top: r.top, bottom: r.bottom, left: r.left, right: r.right};
      };
      const screen = document.querySelector('#screen .xterm-screen');
      return {
        size: [Module.terminal.cols, Module.terminal.rows],
        theme: Module.terminal.options.theme,
        screen: box(screen),
        background: getComputedStyle(document.querySelector('#screen .xterm-viewport')).backgroundColor,
        title: document.querySelector('h1').textContent,
        titleBox: box(document.querySelector('h1')),
        hint: document.querySelector('#hint p.shown').textContent,
        hintBox: box(document.getElementById('hint')),
        keysBox: box(document.getElementById('keys')),
        view: [innerWidth, innerHeight],
        rowHeight: screen.getBoundingClientRect().height / 50,
      };
    });
    assert.deepEqual(page.size, [80, 50]);
    assert.equal(page.theme.background, '#000000');
    assert.equal(page.background, 'rgb(0, 0, 0)');
    const names = ['black', 'red', 'green', 'yellow', 'blue', 'magenta', 'cyan', 'white'];
    const palette = names.map((n) => page.theme[n])
      .concat(names.map((n) => page.theme['bright' + n[0].toUpperCase() + n.slice(1)]));
    assert.deepEqual(palette, pcColours);
    assert.match(page.title, /sort/i);
    assert.match(page.hint, /Enter/);
    // Title, screen, keys and hint in that order, all inside the window.
    assert.ok(page.titleBox.bottom <= page.screen.top, 'title above the screen');
    assert.ok(page.screen.bottom <= page.keysBox.top, 'keys below the screen');
    assert.ok(page.keysBox.bottom <= page.hintBox.top, 'hint below the keys');
    assert.ok(page.hintBox.bottom <= page.view[1], `hint inside the window: ${JSON.stringify(page)}`);
    assert.ok(page.screen.left >= 0 && page.screen.right <= page.view[0], 'screen inside the window');
    assert.ok(page.rowHeight >= 9, `readable rows: ${page.rowHeight}px`);
    // Everything came from the site itself.
    const outside = demo.requests.filter((url) => !url.startsWith(env.site.url) && !url.startsWith('data:'));
    assert.deepEqual(outside, []);
    assert.ok(demo.requests.some((url) => new URL(url).pathname === '/sortdemo.wasm'), demo.requests.join(' '));
    assert.deepEqual(demo.problems, []);
  });

  it('keeps the keys typed while the program is still loading', async () => {
    // The program's code is held back until the keys have been typed.
    const {page, release, close} = await tabHoldingBack(env.browser, /^\/sortdemo\.wasm$/);
    await page.goto(env.site.url, {waitUntil: 'domcontentloaded'});
    // The terminal has the keyboard.
    await page.waitForFunction(() => window.Module && Module.terminal.textarea && document.activeElement === Module.terminal.textarea);
    await page.keyboard.type('10');
    await page.keyboard.press('Enter');
    await page.keyboard.type('33');
    await page.keyboard.press('Enter');
    assert.equal(await page.evaluate(() => Module.webHost), undefined, 'the program has not started yet');
    release();
    await page.waitForFunction(() => {
      const line = Module.terminal.buffer.active.getLine(13);
      return line && line.translateToString(true).includes('(Setting = 33 ms)');
    }, {timeout: 10000});
    await close();
  });

  it('takes the editing keys: cursor keys are ignored, Backspace and Esc edit the line', async () => {
    const demo = await openDemo(env.browser, env.site.url);
    await demo.waitForRow(16, screens.prompt);
    await demo.type('9');
    await demo.page.keyboard.press('ArrowUp');
    await demo.page.keyboard.press('PageDown');
    await demo.page.keyboard.press('Backspace');
    await demo.type('123');
    await demo.page.keyboard.press('Escape');
    await demo.type('1');
    await demo.page.keyboard.press('ArrowLeft');
    await demo.type('0');
    await demo.waitForRow(16, screens.prompt + ' 10');
    await demo.type('\r');
    await demo.waitForRow(17, '       Enter Delay (milliseconds):');
    await demo.type('7\r');
    await demo.waitForRow(14, '       10) Set Delay Value (Setting = 7 ms)');
    assert.deepEqual(demo.problems, []);
  });

  it('stops a running sort at Esc, not at an arrow key, and keeps the time the method had', async () => {
    const demo = await openDemo(env.browser, env.site.url);
    await demo.waitForRow(16, screens.prompt);
    const chartShown = (rows) => rows.slice(0, 45).every((r) => r.startsWith(screens.barGlyph));

    // Within the per-row pauses.
    await demo.type('10\r5\r');
    await demo.waitForRow(14, '       10) Set Delay Value (Setting = 5 ms)');
    await demo.type('1\r');
    await demo.waitForRows(chartShown, 'the chart');
    await demo.page.keyboard.press('ArrowDown');
    await new Promise((r) => setTimeout(r, 300));
    assert.ok(chartShown(await demo.rows()), 'the sort goes on after an arrow key');
    await demo.page.keyboard.press('Escape');
    let menu = await demo.waitForRow(16, screens.prompt, 2000);
    assert.equal(menu[7], '       1) Bubble Sort         0.00000');

    // Within a tone.
    await demo.type('10\r0\r8\ry\r');
    await demo.waitForRow(12, '       8) Enable Sound = TRUE');
    await demo.type('2\r');
    await demo.page.waitForFunction(() => Module.webHost.tonesStarted >= 3);
    await demo.page.keyboard.press('Escape');
    menu = await demo.waitForRow(16, screens.prompt, 2000);
    assert.equal(menu[8], '       2) Brute Force Bubble  0.00000');
    const tones = await demo.tonesStarted();
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(await demo.tonesStarted(), tones, 'no tone after the stop');
    assert.equal(await demo.page.evaluate(() => Module.webHost.tone), null, 'no tone left sounding');
    assert.deepEqual(demo.problems, []);
  });

  it('after 0 keeps the exit screen with a line that says how to start again, and Enter starts again', async () => {
    const demo = await openDemo(env.browser, env.site.url);
    await demo.waitForRow(16, screens.prompt);
    await demo.type('10\r-3\r');
    await demo.waitForRow(14, '       10) Set Delay Value (Setting = -3 ms)');
    await demo.type('0\r');
    const rows = await demo.waitForRow(10, screens.again);
    assert.deepEqual(rows.slice(0, 10), [
      screens.top, screens.title, screens.subtitle, screens.blankBox, screens.bottom, screens.shadow, '',
      screens.farewell, '', screens.again,
    ]);
    assert.deepEqual(rows.slice(10), Array(40).fill(''));
    // The screen as the page first showed it: light grey.
    assert.equal(await demo.colour(8, 1), 7);
    assert.equal(await demo.colour(8, 8), 7);
    assert.match((await demo.waitForState('ended')).hint, /start it again/);
    await demo.screenshot(outputPath('web-exit.png'));

    // Other keys leave it as it is; Enter starts afresh.
    await demo.type('5');
    await demo.page.keyboard.press('Escape');
    await new Promise((r) => setTimeout(r, 200));
    assert.deepEqual((await demo.rows()).slice(0, 10), rows.slice(0, 10));
    await demo.type('\r');
    const menu = await demo.waitForRow(16, screens.prompt);
    assert.deepEqual(menu.slice(0, 16), menuRows());
    assert.doesNotMatch((await demo.waitForState('menu')).hint, /again/);
    assert.deepEqual(demo.problems, []);
  });

  it('leaves as 0 does at Ctrl-D on an empty line, which the line editor throws through', async () => {
    const demo = await openDemo(env.browser, env.site.url);
    await demo.waitForRow(16, screens.prompt);
    await demo.page.keyboard.down('Control');
    await demo.page.keyboard.press('d');
    await demo.page.keyboard.up('Control');
    const rows = await demo.waitForRow(10, screens.again);
    assert.equal(rows[7], screens.farewell);
    await demo.type('\r');
    await demo.waitForRow(16, screens.prompt);
    assert.deepEqual(demo.problems, []);
  });

  it('opened as a file, runs or says in a visitor\'s words that it must be served, the keys dead', async () => {
    const demo = await openDemo(env.browser, pathToFileURL(path.join(siteDir, 'index.html')).href);
    const message = 'The demo cannot start from a file opened on its own. ' +
                    'Open this page from a web server instead; any static file server will do.';
    if (browserName === 'firefox') {
      // Firefox loads the program from the file beside the page.
      await demo.waitForRow(16, screens.prompt);
      assert.doesNotMatch((await demo.waitForState('menu')).hint, /web server/);
      return;
    }
    // Chromium does not.
    await demo.waitForState('problem');
    const around = await demo.around();
    assert.equal(around.hint, message);
    const rows = (await demo.rows()).map((row) => row.trim()).filter(Boolean);
    assert.ok(rows.length > 1, 'more than one row');
    assert.equal(rows.join(' '), message, 'every row ends at the end of a word');
    assert.deepEqual(around.reader, [message]);
    assert.deepEqual(await demo.page.evaluate(() => [...document.querySelectorAll('#keys button')]
      .filter((b) => b.getAttribute('aria-disabled') !== 'true').map((b) => b.textContent)), [], 'every key dead');
    // A tap on a dead key types nothing.
    await demo.page.click('#keys button[data-key="5"]');
    await new Promise((r) => setTimeout(r, 100));
    assert.equal((await demo.rows()).join(' ').trim().replace(/ +/g, ' '), message);
    assert.deepEqual(demo.uncaught, []);
  });
});
