// The rows the screen shows: all 50 where a row of them is 8 CSS px or
// more, the chart at half height in 26 taller rows where it would be less
// (a phone); the switch between the two, named with its state, kept for
// the visit and leaving the keyboard's focus where it was; the screen
// drawn again at once, even in a long pause; and a sort that goes on
// through a turn of the phone and a switch, running or paused, with nothing
// lost.
'use strict';

const assert = require('node:assert/strict');
const {describe, it} = require('node:test');
const {screens, openDemo, outputPath, useSiteAndBrowser, browserName, shortSortSeed,
  axeViolations} = require('./web_page.js');

function settled(page) {
  return page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

const phone = {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true};
const desktop = {width: 1366, height: 768};

// The terminal's rows, the height of one on the page in CSS px, and the
// switch as a visitor and a screen reader find it.
function shown(page) {
  return page.evaluate(() => {
    const box = document.querySelector('#screen .xterm-screen').getBoundingClientRect();
    const button = document.getElementById('rows-switch');
    return {rows: Module.terminal.rows, rowPx: box.height / Module.terminal.rows,
      pressed: button.getAttribute('aria-pressed'), label: button.textContent,
      focus: document.activeElement.classList.contains('xterm-helper-textarea') ? 'screen' : document.activeElement.id};
  });
}

// Waits until the terminal has `rows` rows and the program has drawn them.
async function waitForTerminalRows(demo, rows, drawn) {
  await demo.page.waitForFunction((n) => Module.terminal.rows === n, {}, rows);
  return demo.waitForRows(drawn, `the screen drawn in ${rows} rows`);
}

// The counts line's figures.
function counts(row) {
  const m = /^Pass (\d+) {3}Comparisons (\d+) {3}Exchanges (\d+)$/.exec(row || '');
  return m ? {pass: +m[1], comparisons: +m[2], exchanges: +m[3]} : null;
}

describe('the rows the web page shows', () => {
  const env = useSiteAndBrowser();

  it('chooses the taller rows where 50 would be under 8 CSS px, and all 50 elsewhere', async () => {
    // A desktop's screens, a phone upright and sideways, a small phone, and
    // 1280x1024 at 400 % zoom.
    const views = [
      ['1920x1080', {width: 1920, height: 1080}, 50],
      ['1366x768', desktop, 50],
      ['390x844', phone, 26],
      ['844x390', {...phone, width: 844, height: 390}, 26],
      ['360x640', {width: 360, height: 640, deviceScaleFactor: 3, isMobile: true, hasTouch: true}, 26],
      ['320x256@4', {width: 320, height: 256, deviceScaleFactor: 4}, 26],
    ];
    for (const [name, view, rows] of views) {
      const demo = await openDemo(env.browser, env.site.url, view);
      await demo.waitForRow(16, screens.prompt);
      await settled(demo.page);
      const at = await shown(demo.page);
      console.log(`${name}: ${at.rows} rows of ${at.rowPx.toFixed(2)} CSS px`);
      assert.equal(at.rows, rows, name);
      assert.ok(at.rowPx >= 8, `${name}: rows of ${at.rowPx} px`);
      assert.deepEqual([at.pressed, at.label], [rows === 26 ? 'true' : 'false', 'Taller rows'], name);
      // Nothing of the menu below its 16 rows, in either.
      const menu = await demo.rows();
      assert.equal(menu[0], screens.top, name);
      assert.deepEqual(menu.slice(16, rows), Array(rows - 16).fill(''), name);
      assert.deepEqual(demo.problems, []);
      await demo.page.close();
    }
  });

  it('switches by a click or a key, leaving the focus where it was, and keeps the choice for the visit', async () => {
    const demo = await openDemo(env.browser, env.site.url, desktop);
    await demo.waitForRow(16, screens.prompt);
    const menu = await demo.rows();
    assert.deepEqual(await shown(demo.page), {rows: 50, rowPx: 11, pressed: 'false', label: 'Taller rows', focus: 'screen'});
    if (browserName === 'chromium') {
      const tree = await demo.page.accessibility.snapshot({root: await demo.page.$('#rows-switch')});
      assert.deepEqual([tree.role, tree.name, tree.pressed], ['button', 'Taller rows', false]);
    }
    // A click leaves the keyboard in the screen, and the menu is drawn again
    // in the taller rows as it was.
    await demo.page.click('#rows-switch');
    await waitForTerminalRows(demo, 26, (rows) => rows[15] === screens.prompt);
    let at = await shown(demo.page);
    assert.deepEqual([at.pressed, at.focus], ['true', 'screen']);
    assert.ok(at.rowPx >= 20, `rows of ${at.rowPx} px`);
    assert.deepEqual((await demo.rows()).slice(0, 26), menu.slice(0, 26));
    await demo.screenshot(outputPath('web-rows-1366x768-taller.png'));
    assert.deepEqual(await axeViolations(demo.page), []);
    await demo.type('9');
    await demo.waitForRow(16, screens.prompt + ' 9');
    if (browserName === 'chromium') {
      const tree = await demo.page.accessibility.snapshot({root: await demo.page.$('#rows-switch')});
      assert.deepEqual([tree.name, tree.pressed], ['Taller rows', true]);
    }
    // By the keyboard, the focus on the switch stays there.
    await demo.page.focus('#rows-switch');
    await demo.page.keyboard.press('Enter');
    await waitForTerminalRows(demo, 50, (rows) => rows[15] === screens.prompt + ' 9');
    at = await shown(demo.page);
    assert.deepEqual([at.pressed, at.focus], ['false', 'rows-switch']);
    // The choice holds when the view changes, and when the page is loaded
    // again in the same tab; another tab chooses by its size.
    await demo.page.setViewport({width: 390, height: 844});
    await settled(demo.page);
    assert.equal((await shown(demo.page)).rows, 50);
    await demo.page.reload({waitUntil: 'load'});
    await demo.waitForRow(16, screens.prompt);
    assert.deepEqual([(await shown(demo.page)).rows, (await shown(demo.page)).pressed], [50, 'false']);
    const other = await openDemo(env.browser, env.site.url, phone);
    await other.waitForRow(16, screens.prompt);
    assert.equal((await shown(other.page)).rows, 26);
    assert.deepEqual([...demo.problems, ...other.problems], []);
    await other.page.close();
    await demo.page.close();
  });

  it('draws the screen in the other rows at once, not at the end of a long pause', async () => {
    const demo = await openDemo(env.browser, env.site.url, desktop);
    await demo.waitForRow(16, screens.prompt);
    // 5 s after each row drawn: the first row, then a long wait.
    await demo.type('10\r5000\r1\r');
    await demo.waitForRows((rows) => rows[0].startsWith(screens.barGlyph), 'the first bar');
    await demo.page.click('#rows-switch');
    const began = Date.now();
    await waitForTerminalRows(demo, 26, (rows) => /^[\u2580\u2584\u2588]/.test(rows[0]));
    assert.ok(Date.now() - began < 2500, `drawn again after ${Date.now() - began} ms`);
    await demo.type('\x1b');
    await demo.waitForRow(16, screens.prompt);
    assert.deepEqual(demo.problems, []);
    await demo.page.close();
  });

  it('goes on with a sort through a turn of the phone and a switch, running and paused, to its end', async () => {
    const demo = await openDemo(env.browser, `${env.site.url}?seed=${shortSortSeed}`, desktop);
    await demo.waitForRow(16, screens.prompt);
    await demo.type('10\r10\r1\r');
    await demo.waitForState('running');
    // The window made as narrow as a phone, mid-sort: the chart at half
    // height, still sorting.  (A phone's view in place of a desktop's would
    // have the browser load the page again.)
    await demo.page.setViewport({width: 390, height: 844});
    await waitForTerminalRows(demo, 26, (rows) => rows[22] !== '');
    const first = await demo.halfChart();
    assert.ok(first, 'a chart at half height');
    let later = first;
    for (const until = Date.now() + 5000; Date.now() < until && JSON.stringify(later) === JSON.stringify(first);) {
      await new Promise((resolve) => setTimeout(resolve, 50));
      later = await demo.halfChart();
    }
    assert.ok(later, 'a chart at half height');
    assert.notDeepEqual(later.bars, first.bars, 'the sort goes on');
    assert.equal(await demo.page.evaluate(() => document.getElementById('demo').getAttribute('data-state')), 'running');

    // Paused with its counts, turned sideways: the same.
    await demo.type(' ');
    await demo.waitForState('paused');
    await demo.type('c');
    let rows = await demo.waitForRows((r) => counts(r[23]), 'the counts on row 24');
    const paused = await demo.halfChart();
    const before = counts(rows[23]);
    assert.deepEqual(rows.slice(24, 26), ['Paused. Space go on, Right/n step, Left/b back, +/- speed, c counts, Esc stop.',
      'Delay per row: 10 ms']);
    assert.ok(paused.marks.length >= 1, JSON.stringify(paused));
    await demo.page.setViewport({width: 844, height: 390});
    await settled(demo.page);
    assert.deepEqual(await demo.halfChart(), paused);
    await demo.screenshot(outputPath('web-rows-paused-sideways.png'));
    assert.deepEqual(await axeViolations(demo.page), []);

    // All 50 rows, by the switch: the same bars, marks and counts.
    await demo.page.click('#rows-switch');
    rows = await waitForTerminalRows(demo, 50, (r) => counts(r[47]));
    const whole = await demo.pausedChart();
    assert.deepEqual(whole.bars, paused.bars);
    assert.deepEqual([...new Set(whole.marks.map((m) => Math.ceil(m.row / 2)))], paused.marks);
    assert.deepEqual(counts(rows[47]), before);
    assert.equal(rows[48], 'Paused. Space go on, Right/n step, Left/b back, +/- speed, c counts, Esc stop.');
    // A step there, and back to the taller rows: the step kept.
    await demo.page.keyboard.press('ArrowRight');
    rows = await demo.waitForRows((r) => counts(r[47]) && counts(r[47]).comparisons > before.comparisons, 'a step');
    const stepped = counts(rows[47]);
    const steppedBars = (await demo.pausedChart()).bars;
    await demo.page.click('#rows-switch');
    rows = await waitForTerminalRows(demo, 26, (r) => counts(r[23]));
    assert.deepEqual(counts(rows[23]), stepped);
    assert.deepEqual((await demo.halfChart()).bars, steppedBars);

    // On at delay 0 to the end: every exchange made once, the bars sorted,
    // the completion prompt first under the chart.
    await demo.type('++++ ');
    rows = await demo.waitForRow(24, screens.done, 30000);
    assert.equal(counts(rows[24]).exchanges, 220);
    const sorted = (await demo.halfChart()).bars.map((bar) => bar.len);
    assert.deepEqual(sorted, [...sorted].sort((a, b) => a - b));
    // Screen readers hear the prompt and the counts, not the rows of bars.
    const {reader} = await demo.waitForState('done');
    assert.match(reader.join(' '), /Sort Completed/);
    assert.doesNotMatch(reader.join(' '), /[\u2580\u2584\u2588]/);
    await demo.type('\r');
    rows = await demo.waitForRow(16, screens.prompt);
    assert.match(rows[7], /^ {7}1\) Bubble Sort +\d+\.\d{5}$/);
    assert.notEqual(rows[7], '       1) Bubble Sort          0.00000');
    assert.deepEqual(demo.problems, []);
    await demo.page.close();
  });
});
