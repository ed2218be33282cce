// The tones: the audio context waits until sound is turned on, a sort with
// sound off starts no tone, and with sound on it starts one tone per
// exchange, also when the page is hidden for a while during the sort, which
// holds it as Ctrl-Z does in the terminal: the sound stops, nothing goes on,
// and the time the menu shows leaves the hidden time out.
'use strict';

const assert = require('node:assert/strict');
const {describe, it} = require('node:test');
const {screens, openDemo, outputPath, useSiteAndBrowser, shortSortSeed, inversions} = require('./web_page.js');

// The bars a stable sort by length gives.
function stableSorted(bars) {
  return bars.map((bar, i) => ({bar, i}))
    .sort((a, b) => a.bar.len - b.bar.len || a.i - b.i)
    .map(({bar}) => bar);
}

describe('tones in the web page', () => {
  const env = useSiteAndBrowser();

  it('starts one tone per exchange with sound on, and none with sound off; a hidden page holds the sort', async (t) => {
    const demo = await openDemo(env.browser, `${env.site.url}?seed=${shortSortSeed}`);
    await demo.waitForRow(16, screens.prompt);
    const audio = () => demo.page.evaluate(() => Module.webHost.audio && Module.webHost.audio.state);
    await demo.type('1\r');
    await demo.waitForRow(47, screens.done);
    assert.equal(await demo.tonesStarted(), 0, 'no tone with sound off');
    await demo.type('\r8\rn\r');
    await demo.waitForRow(12, '       8) Enable Sound = FALSE');
    assert.equal(await audio(), null, 'no audio context until sound is turned on');
    await demo.type('8\ry\r');
    await demo.waitForRow(12, '       8) Enable Sound = TRUE');
    // A context starts a moment after it is made.
    await demo.page.waitForFunction(() => Module.webHost.audio.state === 'running', {timeout: 5000});

    // The first tone sounds over the chart the sort starts from: it is read
    // as the pause of that tone begins, once the terminal has taken in what
    // was written before it.
    await demo.page.evaluate((glyph) => {
      const readChart = () => {
        const buffer = Module.terminal.buffer.active;
        const bars = [];
        for (let y = 0; y < 45; ++y) {
          const line = buffer.getLine(y);
          const text = line.translateToString(true).replace(/ +$/, '');
          const len = [...text].length;
          if (len === 0 || text !== glyph.repeat(len)) return null;
          bars.push({len, colour: line.getCell(0).getFgColor()});
        }
        return bars;
      };
      window.firstTone = new Promise((resolve) => {
        const onWait = Module.onWait;
        Module.onWait = (kind, deadline) => {
          onWait(kind, deadline);
          if (kind !== 'pause' || Module.webHost.tonesStarted !== 1) return;
          Module.onWait = onWait;
          Module.terminal.write('', () => resolve({bars: readChart(), state: Module.webHost.audio.state}));
        };
      });
    }, screens.barGlyph);
    // When Enter was typed, on the page's clock.
    await demo.page.evaluate(() => {
      const typed = Module.terminal.onData((data) => {
        if (data !== '\r') return;
        window.enteredAt = performance.now();
        typed.dispose();
      });
    });
    await demo.type('1\r');
    const start = await demo.page.evaluate(() => window.firstTone);
    assert.ok(start.bars, 'the starting chart, read while the first tone sounds');
    assert.equal(start.state, 'running');
    const expected = inversions(start.bars);
    assert.ok(expected > 0, "the seed's set of 45 bars is out of order");

    await demo.screenshot(outputPath('web-tones-start.png'));

    // Hidden behind another tab for 2 s, some way into the sort, the page
    // holds it: the sound stops, and nothing is drawn or started.
    await demo.page.waitForFunction(() => Module.webHost.tonesStarted >= 20);
    const other = await env.browser.newPage();
    await other.bringToFront();
    await demo.page.waitForFunction(() => document.hidden);
    const hiddenAt = await demo.page.evaluate(() => performance.now());
    await new Promise((r) => setTimeout(r, 200));
    const held = async () => demo.page.evaluate(() => ({
      tones: Module.webHost.tonesStarted,
      sound: Module.webHost.audio.state,
      rows: [0, 1, 2, 3, 4, 44].map((y) => Module.terminal.buffer.active.getLine(y).translateToString(true)),
    }));
    const heldFirst = await held();
    assert.equal(heldFirst.sound, 'suspended', 'no sound from a hidden page');
    await new Promise((r) => setTimeout(r, 1800));
    assert.deepEqual(await held(), heldFirst, 'nothing goes on in a hidden page');
    await demo.page.bringToFront();
    await other.close();
    const shownAt = await demo.page.evaluate(() => performance.now());
    await demo.page.waitForFunction(() => Module.webHost.audio.state === 'running', {timeout: 5000});

    await demo.waitForRow(47, screens.done, 5 * 60 * 1000);
    const doneAt = await demo.page.evaluate(() => performance.now());
    assert.equal(await demo.tonesStarted(), expected, 'one tone per exchange');
    assert.deepEqual(await demo.chart(), stableSorted(start.bars));
    assert.equal(await demo.page.evaluate(() => Module.webHost.tone), null, 'no tone left sounding');

    // The time shown is the sort's own: its 60 ms tones and no more than the
    // time it was in front, the time it was hidden left out.
    await demo.type('\r');
    const menu = await demo.waitForRow(16, screens.prompt);
    const seconds = Number(/(\d+\.\d{5})$/.exec(menu[7])[1]);
    const enteredAt = await demo.page.evaluate(() => window.enteredAt);
    const inFront = (doneAt - enteredAt - (shownAt - hiddenAt)) / 1000;
    t.diagnostic(`${expected} tones of 60 ms: ${(expected * 0.06).toFixed(2)} s; the menu shows ${seconds} s; ` +
                 `${inFront.toFixed(3)} s in front, ${((shownAt - hiddenAt) / 1000).toFixed(3)} s hidden`);
    assert.ok(seconds >= expected * 0.06 - 0.01, `${seconds} s shown for ${expected} tones`);
    assert.ok(seconds <= inFront + 0.02, `${seconds} s shown, ${inFront} s in front`);
    assert.deepEqual(demo.problems, []);
  });
});
