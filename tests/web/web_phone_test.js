// The page on a phone: the whole screen inside the view held upright or
// sideways, with the soft keyboard open or not; on-screen keys big enough to
// tap that do everything the keyboard does, named for screen readers, the
// Esc key and the hint saying what they do at that moment; the screen's
// focus ring and the keyboard note once a keyboard is used.
'use strict';

const assert = require('node:assert/strict');
const {describe, it} = require('node:test');
const {screens, openDemo, outputPath, useSiteAndBrowser, browserName} = require('./web_page.js');

const phone = {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true};

// Waits until the page has fitted itself to a new view: two frames.
function settled(page) {
  return page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

describe('the web page on a phone', () => {
  const env = useSiteAndBrowser();

  it('keeps the whole 4:3 screen inside the view upright, sideways and with the keyboard open', async () => {
    const demo = await openDemo(env.browser, env.site.url, phone);
    await demo.waitForRow(16, screens.prompt);
    // The soft keyboard takes some 300 px upright and 200 px sideways.
    const views = [
      ['upright', 390, 844, 'web-phone-portrait.png'], ['sideways', 844, 390, 'web-phone-landscape.png'],
      ['upright, keyboard open', 390, 540], ['sideways, keyboard open', 844, 190],
    ];
    for (const [name, width, height, shot] of views) {
      await demo.page.setViewport({...phone, width, height});
      await settled(demo.page);
      // The view less any scroll bar.
      const box = await demo.screenBox();
      const what = `${name}: ${JSON.stringify(box)}`;
      const [viewWidth, viewHeight] = box.view;
      assert.ok(viewWidth <= width && viewWidth >= width - 20 && viewHeight <= height, what);
      assert.ok(box.left >= 0 && box.top >= 0 && box.right <= viewWidth && box.bottom <= viewHeight, what);
      assert.ok(Math.abs(box.width / box.height / (4 / 3) - 1) <= 0.05, what);
      // As large as the view allows, less the keys and title.
      assert.ok(box.width >= Math.min(width * 0.5, height * 0.5), what);
      if (!shot) continue;
      await demo.screenshot(outputPath(shot));
      // Every key a finger can reach, inside the view, with a name.
      const keys = await demo.page.evaluate(() => [...document.querySelectorAll('#keys button')]
        .filter((b) => getComputedStyle(b).visibility === 'visible').map((b) => {
          const r = b.getBoundingClientRect();
          return {name: b.getAttribute('aria-label') || b.textContent, r: [r.left, r.top, r.right, r.bottom]};
        }));
      assert.equal(keys.length, 13, `${name}: ${JSON.stringify(keys)}`);
      for (const {name: key, r: [left, top, right, bottom]} of keys) {
        assert.ok(right - left >= 44 && bottom - top >= 44, `${name}: key ${key} ${right - left}x${bottom - top}`);
        assert.ok(left >= 0 && top >= 0 && right <= viewWidth && bottom <= viewHeight, `${name}: key ${key} inside`);
        assert.ok(key.trim(), 'a name');
      }
    }
    assert.deepEqual(demo.problems, []);
  });

  it('runs a sort to its prompt and stops another by taps alone, the keys and the hint following along', async () => {
    const demo = await openDemo(env.browser, env.site.url, phone);
    await demo.waitForRow(16, screens.prompt);
    const digits = ['1', '2', '3', '4', '5', '6', '7', '8', '9', '0'];
    const lineKeys = [...digits, '⌫', 'Clear', 'Enter'];
    let around = await demo.waitForState('menu');
    assert.deepEqual(around.keys, lineKeys);
    // What only a keyboard needs waits for one on a touch screen: the
    // screen's focus ring and the note on the keys it takes.  Firefox here
    // has a mouse's pointer, touch or not.
    const forKeyboard = () => demo.page.evaluate(() => ({
      ring: getComputedStyle(document.getElementById('screen')).outlineStyle,
      note: document.getElementById('keyboard-note').getClientRects().length > 0,
    }));
    const touch = await demo.page.evaluate(() => matchMedia('(pointer: coarse)').matches);
    assert.equal(touch, browserName === 'chromium');
    assert.deepEqual(await forKeyboard(), touch ? {ring: 'none', note: false} : {ring: 'solid', note: true});
    assert.deepEqual(around.escape, ['Clear', 'Clear the line (Esc)']);
    assert.match(around.hint, /menu number/);

    // Backspace, then a whole sort at delay 0 to its prompt.
    await demo.tap('3\x7f');
    await demo.waitForRow(16, screens.prompt);
    await demo.tap('1\r');
    // In the taller rows a phone gets, the completion prompt is the first
    // line under the chart's 23 rows.
    await demo.waitForRow(24, screens.done);
    around = await demo.waitForState('done');
    assert.match(around.hint, /Enter goes back to the menu/);
    await demo.tap('\r');
    let menu = await demo.waitForRow(16, screens.prompt);
    // A sort at delay 0 can take less than the clock's hundredth.
    const time = menu[7];
    assert.match(time, /^ {7}1\) Bubble Sort +\d+\.\d{5}$/);

    // The delay prompt takes a minus sign too; a sort at 5 ms a row stopped
    // with the key that then reads Stop.
    await demo.tap('10\r');
    around = await demo.waitForState('delay');
    assert.deepEqual(around.keys, [...digits, '−', '⌫', 'Clear', 'Enter']);
    await demo.tap('-\x1b5\r');
    await demo.waitForRow(14, '       10) Set Delay Value (Setting = 5 ms)');
    await demo.tap('2\r');
    around = await demo.waitForState('running');
    assert.deepEqual(around.escape, ['Stop', 'Stop the sort (Esc)']);
    assert.equal(around.hint, 'Esc stops the sort.');
    await demo.tap('\x1b');
    menu = await demo.waitForRow(16, screens.prompt, 2000);
    assert.equal(menu[7], time, 'the finished sort keeps its time');
    assert.equal(menu[8], '       2) Brute Force Bubble  0.00000', 'the stopped one has none');
    // The prompt can be on the screen a moment before the program waits at
    // it and the keys of the line come back.
    assert.deepEqual((await demo.waitForState('menu')).keys, lineKeys);

    // Y and N at the sound prompt, and only there.
    await demo.tap('8\r');
    around = await demo.waitForState('sound');
    assert.deepEqual(around.keys, [...digits, 'Y', 'N', '⌫', 'Clear', 'Enter']);
    assert.match(around.hint, /Y and Enter/);
    await demo.tap('y\r');
    await demo.waitForRow(12, '       8) Enable Sound = TRUE');
    assert.deepEqual((await demo.waitForState('menu')).keys, lineKeys);

    // The end, and Enter starts again.
    await demo.tap('0\r');
    await demo.waitForRow(10, screens.again);
    around = await demo.waitForState('ended');
    assert.match(around.hint, /start it again/);
    assert.deepEqual(around.escape, ['Esc', 'Esc']);
    await demo.tap('\r');
    await demo.waitForRow(16, screens.prompt);

    // The taps left the keyboard's focus in the terminal: a key typed on a
    // keyboard goes there.
    assert.ok(await demo.page.evaluate(() => document.activeElement.classList.contains('xterm-helper-textarea')));
    await demo.type('9');
    await demo.waitForRow(16, screens.prompt + ' 9');
    assert.deepEqual(await forKeyboard(), {ring: 'solid', note: true});
    assert.deepEqual(demo.problems, []);
  });
});
