// The keys that control a sort, as a teacher taps them on the page: Pause
// and Go on, Step and Back, Faster and Slower, Counts and Stop, what the
// screen and the screen readers then say, and a pause left out of the time.
'use strict';

const assert = require('node:assert/strict');
const {describe, it} = require('node:test');
const {screens, openDemo, outputPath, useSiteAndBrowser, inversions} = require('./web_page.js');

const phone = {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true};
// The phone with all 50 rows, as its visitor may choose, so that the chart
// reads as on the desktop (web_rows_test.js follows a sort in the taller
// rows).
const wholeRows = {rows: 'whole'};
const desktop = {width: 1280, height: 900, hasTouch: true};
const pausedLine = 'Paused. Space go on, Right/n step, Left/b back, +/- speed, c counts, Esc stop.';
const pausedWords = /^Paused in pass (\d+)(?:, before the first comparison|\. Bars (\d+) and (\d+) were compared last: (\d+) and (\d+) cells long)\.$/;

// Which rows two charts differ in.
function changedRows(a, b) {
  return a.map((bar, i) => (bar.len !== b[i].len || bar.colour !== b[i].colour ? i + 1 : 0)).filter(Boolean);
}

// Waits until the paused chart passes `test`, and returns it.
async function waitForChart(demo, test, what) {
  const until = Date.now() + 10000;
  for (;;) {
    const chart = await demo.pausedChart();
    if (chart && test(chart)) return chart;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}: ${JSON.stringify(chart)}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

function reader(demo) {
  return demo.page.evaluate(() => [...document.getElementById('reader').children].map((p) => p.textContent));
}

describe('the keys that control a sort', () => {
  const env = useSiteAndBrowser();

  for (const [size, view] of [['a phone', phone], ['a desktop', desktop]]) {
    it(`pauses, steps on and back, and changes the speed and the counts by taps on ${size}`, async () => {
      const demo = await openDemo(env.browser, env.site.url, view, wholeRows);
      await demo.waitForRow(16, screens.prompt);
      await demo.tap('8\r');
      await demo.waitForState('sound');
      await demo.tap('y\r');
      await demo.waitForRow(12, '       8) Enable Sound = TRUE');
      await demo.tap('10\r5\r');
      await demo.waitForRow(14, '       10) Set Delay Value (Setting = 5 ms)');
      // The sort's keys show only while it runs, each big enough to tap
      // and named for screen readers.
      const sortKeys = ['Pause', 'Step', 'Back', 'Faster', 'Slower', 'Counts'];
      assert.ok((await demo.around()).keys.every((k) => !sortKeys.includes(k)));
      await demo.tap('1\r');
      let around = await demo.waitForState('running');
      const keys = await demo.page.evaluate(() => [...document.querySelectorAll('#keys [data-only="sort"], #escape')]
        .map((b) => {
          const r = b.getBoundingClientRect();
          return {text: b.textContent, name: b.getAttribute('aria-label'), visible: getComputedStyle(b).visibility,
            w: r.width, h: r.height, inside: r.left >= 0 && r.right <= innerWidth && r.bottom <= innerHeight};
        }));
      assert.deepEqual(keys.map((k) => k.text), [...sortKeys, 'Stop']);
      for (const k of keys) {
        assert.ok(k.visible === 'visible' && k.w >= 44 && k.h >= 44 && k.inside && k.name, JSON.stringify(k));
      }

      // Pause: the tone stops, nothing more sounds and the chart stands.
      await demo.tapKey('pause');
      around = await demo.waitForState('paused');
      assert.deepEqual(around.escape, ['Stop', 'Stop the sort (Esc)']);
      assert.equal(await demo.page.evaluate(() => document.getElementById('pause').textContent), 'Go on');
      let rows = await demo.waitForRow(49, pausedLine);
      assert.equal(rows[49], 'Delay per row: 5 ms');
      const words = (await reader(demo))[0];
      assert.match(words, pausedWords);
      const paused = await demo.pausedChart();
      assert.ok(paused, rows.join('\n'));
      assert.equal(await demo.page.evaluate(() => Module.webHost.tone), null, 'the tone stopped');
      const tones = await demo.tonesStarted();
      await new Promise((r) => setTimeout(r, 1000));
      assert.equal(await demo.tonesStarted(), tones, 'no tone while paused');
      assert.deepEqual(await demo.pausedChart(), paused, 'the chart stood still');
      const [, , upper] = words.match(pausedWords);
      if (upper) {
        const longest = Math.max(...paused.bars.map((b) => b.len));
        assert.deepEqual(paused.marks, [{col: longest + 2, row: +upper}, {col: longest + 2, row: +upper + 1}]);
      }

      // Step: one exchange of neighbours, its tone, the pair marked and
      // said; Back: the chart as it was.
      await demo.tapKey('counts');
      rows = await demo.waitForRows((r) => /^Pass \d+ {3}Comparisons \d+ {3}Exchanges \d+$/.test(r[47]), 'the counts');
      const exchanges = +rows[47].match(/Exchanges (\d+)/)[1];
      await demo.tapKey('step');
      await demo.waitForRows((r) => r[47].endsWith(`Exchanges ${exchanges + 1}`), 'one exchange more');
      // The counts come first, then the tone, then the chart.
      const stepped = await waitForChart(demo, (c) => c.marks.length && changedRows(paused.bars, c.bars).length,
        'the chart after the step');
      const changed = changedRows(paused.bars, stepped.bars);
      assert.equal(changed.length, 2);
      assert.equal(changed[1], changed[0] + 1);
      assert.deepEqual(stepped.marks.map((m) => m.row), changed);
      assert.equal(await demo.tonesStarted(), tones + 1, 'the step sounded its tone');
      assert.match((await reader(demo))[0], new RegExp(`Bars ${changed[0]} and ${changed[1]} were compared last`));
      await demo.screenshot(outputPath(`web-paused-${view === phone ? 'phone' : 'desktop'}.png`));
      await demo.tapKey('back');
      await demo.waitForRows((r) => r[47].endsWith(`Exchanges ${exchanges}`), 'the exchange taken back');
      await waitForChart(demo, (c) => changedRows(paused.bars, c.bars).length === 0, 'the chart as it was');
      assert.equal(await demo.page.evaluate(() => document.getElementById('demo').getAttribute('data-state')),
        'paused', 'still paused');

      // Faster and slower along the ladder, paused.
      await demo.tapKey('faster');
      await demo.waitForRow(50, 'Delay per row: 2 ms');
      await demo.tapKey('slower');
      await demo.tapKey('slower');
      await demo.waitForRow(50, 'Delay per row: 10 ms');

      // Go on, then Stop: the menu keeps the new delay.
      await demo.tapKey('pause');
      around = await demo.waitForState('running');
      assert.deepEqual(around.reader, ['The sort is running. Esc stops it.']);
      rows = await demo.waitForRow(49, '');
      assert.equal(rows[49], '');
      await demo.tap('\x1b');
      await demo.waitForRow(14, '       10) Set Delay Value (Setting = 10 ms)');
      assert.deepEqual(demo.problems, []);
      await demo.page.close();
    });
  }

  it('leaves a pause out of the time, and ends with the counts the bars call for', async () => {
    const demo = await openDemo(env.browser, env.site.url, phone, wholeRows);
    await demo.waitForRow(16, screens.prompt);
    await demo.tap('10\r1\r');
    await demo.waitForRow(14, '       10) Set Delay Value (Setting = 1 ms)');
    const began = Date.now();
    await demo.tap('1\r');
    await demo.waitForState('running');
    await demo.tapKey('pause');
    await demo.waitForRow(49, pausedLine);
    await demo.tapKey('counts');
    const rows = await demo.waitForRows((r) => /^Pass 1 {3}Comparisons \d+ {3}Exchanges \d+$/.test(r[47]), 'the counts');
    const made = +rows[47].match(/Exchanges (\d+)/)[1];
    const shown = await demo.pausedChart();
    await new Promise((r) => setTimeout(r, 2000));
    await demo.tapKey('faster');
    await demo.waitForRow(50, 'Delay per row: 0 ms');
    await demo.tapKey('pause');
    const done = await demo.waitForRow(47, screens.done, 60000);
    const wall = (Date.now() - began) / 1000;
    // Every pair out of order is exchanged once; every pass compares 44.
    const [, pass, comparisons, total] = done[47].match(/^Pass (\d+) {3}Comparisons (\d+) {3}Exchanges (\d+)$/).map(Number);
    assert.equal(total, made + inversions(shown.bars));
    assert.equal(comparisons, 44 * pass);
    await demo.tap('\r');
    const menu = await demo.waitForRow(16, screens.prompt);
    const time = +menu[7].match(/(\d+\.\d{5})$/)[1];
    assert.ok(wall >= 2 && time <= wall - 1.9, `the menu says ${time} s of ${wall} s, two of them paused`);
    assert.equal(menu[13], '       10) Set Delay Value (Setting = 0 ms)');
    assert.deepEqual(demo.problems, []);
  });
});
