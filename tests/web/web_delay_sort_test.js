// A Bubble Sort with a delay of 5 ms per row, as a visitor would run it: the
// animation shows, the chart ends sorted, the completion prompt is on row
// 47, and after Enter the menu shows its time.
'use strict';

const assert = require('node:assert/strict');
const {describe, it} = require('node:test');
const {screens, openDemo, outputPath, useSiteAndBrowser} = require('./web_page.js');

describe('a delayed sort in the web page', () => {
  const env = useSiteAndBrowser();

  it('animates a Bubble Sort at 5 ms a row to a sorted chart and shows its time', async (t) => {
    const demo = await openDemo(env.browser, env.site.url);
    await demo.waitForRow(16, screens.prompt);
    await demo.type('10\r5\r');
    await demo.waitForRow(14, '       10) Set Delay Value (Setting = 5 ms)');

    await demo.type('1\r');
    const began = Date.now();
    // The chart is on the screen while the sort runs, long before it ends.
    const first = await demo.waitForRows((rows) => rows.slice(0, 45).every((r) => r.startsWith(screens.barGlyph)),
      'a whole chart');
    assert.equal(first[46], '', 'no completion prompt yet');

    const rows = await demo.waitForRow(47, screens.done, 6 * 60 * 1000);
    const wall = (Date.now() - began) / 1000;
    await demo.screenshot(outputPath('web-sorted.png'));
    assert.equal(rows[45], '', 'row 46 stays empty');
    const chart = await demo.chart();
    assert.ok(chart, 'rows 1 to 45 each hold one bar');
    for (let i = 1; i < chart.length; ++i) {
      assert.ok(chart[i - 1].len <= chart[i].len, `bar ${i} is no longer than bar ${i + 1}`);
    }
    for (const bar of chart) assert.ok(bar.colour >= 1 && bar.colour <= 14, `colour ${bar.colour}`);
    // The prompt is in the colour of bar 45.
    assert.equal(await demo.colour(1, 47), chart[44].colour);

    await demo.type('\r');
    const menu = await demo.waitForRow(16, screens.prompt);
    const time = /^ {7}1\) Bubble Sort {9}(\d+\.\d{5})$/.exec(menu[7]);
    assert.ok(time, `a time in the menu: "${menu[7]}"`);
    const seconds = Number(time[1]);
    t.diagnostic(`the menu shows ${seconds} s; the sort took ${wall} s to watch`);
    // At least the first chart's 45 pauses; no more than the sort took to
    // watch.
    assert.ok(seconds >= 45 * 0.005, `${seconds} s`);
    assert.ok(seconds <= wall + 0.02, `${seconds} s measured, ${wall} s watched`);
    assert.equal(menu[8], '       2) Brute Force Bubble  0.00000');
    assert.equal(menu[13], '       10) Set Delay Value (Setting = 5 ms)');
    assert.deepEqual(demo.problems, []);
  });
});
