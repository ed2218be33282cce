// The tones: the audio context waits until sound is turned on, a sort with
// sound off starts no tone, and with sound on it starts one tone per
// exchange.
'use strict';

const assert = require('node:assert/strict');
const {describe, it} = require('node:test');
const {screens, openDemo, outputPath, useSiteAndBrowser} = require('./web_page.js');

// The exchanges a bubble sort makes: the pairs out of order by length.
function inversions(bars) {
  let count = 0;
  for (let i = 0; i < bars.length; ++i)
    for (let j = i + 1; j < bars.length; ++j) if (bars[j].len < bars[i].len) ++count;
  return count;
}

// The bars a stable sort by length gives.
function stableSorted(bars) {
  return bars.map((bar, i) => ({bar, i}))
    .sort((a, b) => a.bar.len - b.bar.len || a.i - b.i)
    .map(({bar}) => bar);
}

describe('tones in the web page', () => {
  const env = useSiteAndBrowser();

  it('starts one tone per exchange with sound on, and none with sound off', async () => {
    const demo = await openDemo(env.browser, env.site.url);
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
    await demo.type('1\r');
    const start = await demo.page.evaluate(() => window.firstTone);
    assert.ok(start.bars, 'the starting chart, read while the first tone sounds');
    assert.equal(start.state, 'running');
    const expected = inversions(start.bars);
    assert.ok(expected > 0, 'a random set of 45 bars is out of order');

    await demo.screenshot(outputPath('web-tones-start.png'));
    await demo.waitForRow(47, screens.done, 5 * 60 * 1000);
    assert.equal(await demo.tonesStarted(), expected, 'one tone per exchange');
    assert.deepEqual(await demo.chart(), stableSorted(start.bars));
    assert.equal(await demo.page.evaluate(() => Module.webHost.tone), null, 'no tone left sounding');
    assert.deepEqual(demo.problems, []);
  });
});
