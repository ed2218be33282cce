// The pace of a sort in the web page: one chart at a few milliseconds a
// row, its pauses chained one to the next so that a browser's late timers
// do not add up, and a whole Bubble Sort at delay 0, as a visitor would run
// them, with the time the menu shows against the time it took.
'use strict';

const assert = require('node:assert/strict');
const {describe, it} = require('node:test');
const {screens, openDemo, outputPath, useSiteAndBrowser} = require('./web_page.js');

// A pause that comes later than this after the last one's deadline starts
// afresh from its own time, as the web console's do.
const CatchUpMs = 20;

describe('the pace of a sort in the web page', () => {
  const env = useSiteAndBrowser();

  it('runs each row pause of a chart to a deadline chained from the one before', async () => {
    const demo = await openDemo(env.browser, env.site.url);
    await demo.waitForRow(16, screens.prompt);
    const delay = 3;
    await demo.type(`10\r${delay}\r`);
    await demo.waitForRow(14, `       10) Set Delay Value (Setting = ${delay} ms)`);
    // Every pause as it begins: its deadline and when it was asked for, on
    // the page's clock.
    await demo.page.evaluate(() => {
      window.pauses = [];
      const onWait = Module.onWait;
      Module.onWait = (kind, deadline) => {
        if (kind === 'pause') window.pauses.push({deadline, at: performance.now()});
        onWait(kind, deadline);
      };
    });
    await demo.type('1\r');
    // The first chart's 45 rows, and the start of the next one.
    const chartShown = (rows) => rows.slice(0, 45).every((r) => r.startsWith(screens.barGlyph));
    await demo.waitForRows(chartShown, 'a whole chart');
    await demo.page.waitForFunction(() => window.pauses.length >= 50);
    await demo.page.keyboard.press('Escape');
    const menu = await demo.waitForRow(16, screens.prompt);
    assert.equal(menu[7], '       1) Bubble Sort         0.00000', 'a stopped sort keeps the time it had');

    // A wait woken by a key goes on to the same deadline: one pause.
    const pauses = (await demo.page.evaluate(() => window.pauses))
      .filter((p, i, all) => i === 0 || p.deadline !== all[i - 1].deadline).slice(0, 50);
    let chained = 0;
    for (let i = 1; i < pauses.length; ++i) {
      const {deadline: last} = pauses[i - 1];
      const {deadline, at} = pauses[i];
      const what = `pause ${i + 1}: deadline ${deadline.toFixed(3)}, asked for at ${at.toFixed(3)}, ` +
                   `the one before ${last.toFixed(3)}`;
      // Each pause lasts to its deadline before the next one is asked for.
      assert.ok(at >= last, what);
      // It runs from the last deadline (a pause whose deadline had passed
      // before it began takes no turn, so a whole number of delays), unless
      // it began too late for that.
      // (Milliseconds as doubles: 3 ms after 254.9 can divide to 0.99999...)
      const steps = (deadline - last) / delay;
      if (Math.round(steps) >= 1 && Math.abs(steps - Math.round(steps)) < 1e-6) ++chained;
      else assert.ok(at - last > delay + CatchUpMs, what);
    }
    // Also the ones from one chart to the next.
    assert.ok(chained > 0, 'pauses chained');
    assert.deepEqual(demo.problems, []);
  });

  it('runs a whole Bubble Sort at delay 0 to a sorted chart, and the menu shows the time it took', async (t) => {
    const demo = await openDemo(env.browser, env.site.url);
    await demo.waitForRow(16, screens.prompt);
    // When Enter was typed, and when the program wrote to the terminal from
    // then until it waited for a key at the prompt, on the page's clock.
    await demo.page.evaluate(() => {
      const terminal = Module.terminal;
      window.sortTimes = {enter: 0, writes: [], prompt: false};
      const onWait = Module.onWait;
      Module.onWait = (kind, deadline) => {
        if (kind === 'key' && window.sortTimes.enter) window.sortTimes.prompt = true;
        onWait(kind, deadline);
      };
      const typed = terminal.onData((data) => {
        if (data !== '\r') return;
        window.sortTimes.enter = performance.now();
        typed.dispose();
      });
      const write = terminal.write.bind(terminal);
      terminal.write = (data, callback) => {
        const times = window.sortTimes;
        if (times.enter && !times.prompt && data.length) times.writes.push(performance.now());
        return write(data, callback);
      };
    });
    await demo.type('1\r');
    const rows = await demo.waitForRow(47, screens.done);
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
    // The sort's clock reads hundredths.  It started after Enter and before
    // the first chart was written, and stopped after the last chart was
    // written and before the prompt was: the last write.
    const {enter, writes} = await demo.page.evaluate(() => window.sortTimes);
    const outer = (writes[writes.length - 1] - enter) / 1000;
    const inner = writes.length > 1 ? (writes[writes.length - 2] - writes[0]) / 1000 : 0;
    t.diagnostic(`the menu shows ${seconds} s; from Enter to the prompt ${outer.toFixed(3)} s, ` +
                 `from the first chart to the last ${inner.toFixed(3)} s, ${writes.length} writes`);
    assert.ok(seconds <= outer + 0.01, `${seconds} s shown, ${outer} s from Enter to the prompt`);
    assert.ok(seconds >= inner - 0.01, `${seconds} s shown, ${inner} s from the first chart to the last`);
    assert.equal(menu[8], '       2) Brute Force Bubble  0.00000');
    assert.deepEqual(demo.problems, []);
  });
});
