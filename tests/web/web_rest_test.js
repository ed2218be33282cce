// The page at rest at the menu: the cursor blinks on the compositor alone
// (its one animation changes nothing but its opacity), stops blinking a few
// seconds after the last key and starts again at the next, does not blink
// for a visitor who asks for less motion, and then nothing of the page runs:
// no timer and no animation frame.  In Chromium also its cost, from the
// browser's own counters: style recalculations while it blinks, and neither
// a recalculation nor a layout at rest.
'use strict';

const assert = require('node:assert/strict');
const {describe, it} = require('node:test');
const {screens, openDemo, waitForMenu, useSiteAndBrowser, browserName, launchBrowser, performanceCounters} = require('./web_page.js');

// What the cursor shows and its animations: their state and the properties
// they change.
function cursor(page) {
  return page.evaluate(() => {
    const el = document.getElementById('cursor');
    return {
      shown: getComputedStyle(el).visibility === 'visible',
      animations: el.getAnimations().map((a) => ({
        state: a.playState,
        changes: [...new Set(a.effect.getKeyframes().flatMap((frame) => Object.keys(frame)))]
          .filter((key) => !['offset', 'computedOffset', 'easing', 'composite'].includes(key)),
      })),
    };
  });
}

// Counts every timer and animation frame the page asks for from now on.
function countCallbacks(page) {
  return page.evaluateOnNewDocument(() => {
    window.callbacksAsked = 0;
    for (const name of ['setTimeout', 'setInterval', 'requestAnimationFrame', 'requestIdleCallback']) {
      const ask = window[name];
      if (!ask) continue;
      window[name] = function (...args) {
        ++window.callbacksAsked;
        return ask.apply(this, args);
      };
    }
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// The blink lasts 21 cycles of 228.57 ms.
const BlinkMs = 4800;

describe('the web page at rest', () => {
  const env = useSiteAndBrowser();

  it('blinks the cursor on the compositor, stops after a while without a key, then asks for nothing', async () => {
    const page = await env.browser.newPage();
    await countCallbacks(page);
    await page.setViewport({width: 1280, height: 900});
    await page.goto(env.site.url, {waitUntil: 'load'});
    await waitForMenu(page);
    let now = await cursor(page);
    assert.ok(now.shown);
    assert.deepEqual(now.animations, [{state: 'running', changes: ['opacity']}]);
    // Still, and nothing asked for.
    await page.waitForFunction(() => document.getElementById('cursor').getAnimations().length === 0,
      {timeout: BlinkMs + 2000});
    const asked = await page.evaluate(() => window.callbacksAsked);
    await sleep(2000);
    assert.equal(await page.evaluate(() => window.callbacksAsked), asked, 'timers or frames asked for at rest');
    assert.ok((await cursor(page)).shown);
    // A key starts it again, and it moves with the cursor once the echo is
    // drawn (xterm.js parses what the program writes in a task of its own).
    const placeBefore = await page.evaluate(() => document.getElementById('cursor').style.transform);
    await page.keyboard.type('4');
    now = await cursor(page);
    assert.deepEqual(now.animations.map((a) => a.state), ['running']);
    await page.waitForFunction((before) => document.getElementById('cursor').style.transform !== before,
      {timeout: 10000}, placeBefore);
    // Away from the screen, steady; hidden during a sort.
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    assert.deepEqual((await cursor(page)).animations, []);
    await page.evaluate(() => Module.terminal.focus());
    await page.keyboard.press('Backspace');
    for (const keys of ['10', '5', '1']) {
      await page.keyboard.type(keys);
      await page.keyboard.press('Enter');
    }
    // The sort hides the cursor in what it writes, which the terminal may
    // parse after the page has seen the sort begin.
    await page.waitForFunction(() => document.getElementById('demo').getAttribute('data-state') === 'running');
    await page.waitForFunction(() => getComputedStyle(document.getElementById('cursor')).visibility !== 'visible',
      {timeout: 10000});
    assert.deepEqual(await cursor(page), {shown: false, animations: []});
    await page.close();
  });

  it('does not blink for a visitor who asks for less motion', async () => {
    const browser = await launchBrowser({reducedMotion: true});
    try {
      const demo = await openDemo(browser, env.site.url);
      await demo.waitForRow(16, screens.prompt);
      assert.deepEqual(await cursor(demo.page), {shown: true, animations: []});
      await demo.type('5');
      await demo.waitForRow(16, `${screens.prompt} 5`);
      assert.deepEqual(await cursor(demo.page), {shown: true, animations: []});
      assert.deepEqual(demo.problems, []);
    } finally {
      await browser.close();
    }
  });

  it('costs Chromium under 25 style recalculations in 5 s of blinking, and none at rest', async (t) => {
    if (browserName !== 'chromium') {
      t.skip('Firefox has no such counters');
      return;
    }
    // What the page costs at rest against a blank page, in CPU, is a figure
    // of bench/web_bench.js (make bench).
    const demo = await openDemo(env.browser, env.site.url);
    const {over} = await performanceCounters(demo.page);
    await demo.waitForRow(16, screens.prompt);
    // The menu can show before the page's own start is over (the terminal's
    // first frames and measurements, some 60 recalculations): the blink is
    // measured once a tenth of a second passes with at most one.
    for (let settled = Date.now() + 3000; Date.now() < settled;) {
      if ((await over(100)).RecalcStyleCount <= 1) break;
    }
    const blinking = await over(5000);
    // At rest once the blink is over, some 4.8 s after it began.
    await demo.page.waitForFunction(() => document.getElementById('cursor').getAnimations().length === 0,
      {timeout: BlinkMs + 5000});
    const rest = await over(2000);
    t.diagnostic(`while the cursor blinks: ${blinking.RecalcStyleCount} style recalculations in 5 s`);
    assert.ok(blinking.RecalcStyleCount < 25, `${blinking.RecalcStyleCount} style recalculations`);
    assert.equal(rest.RecalcStyleCount, 0);
    assert.equal(rest.LayoutCount, 0);
  });
});
