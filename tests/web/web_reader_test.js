// What screen readers hear of the demo, the page's status region: the
// first screen whole, then at each prompt what changed on the screen and
// the prompt, not the whole menu again; during a sort its pass and
// exchanges at most every 3 s, and what each control key changed at once.
// In Chromium the words are read from the accessibility tree as well.
'use strict';

const assert = require('node:assert/strict');
const {describe, it} = require('node:test');
const {screens, openDemo, useSiteAndBrowser, browserName} = require('./web_page.js');

const prompt = screens.prompt.trim();
// The menu's rows as words, without the title box's frame.
const menuWords = (bubble = '0.00000', delay = 0) => [
  'ZELKOR Sort Demo Program', 'Shareware demo code to demonstrate Bubble sort routine.',
  'Sort Method: Sort Time (Seconds):', `1) Bubble Sort ${bubble}`, '2) Brute Force Bubble 0.00000',
  'Options:', '8) Enable Sound = FALSE', '9) Reinitialize Sort Array', `10) Set Delay Value (Setting = ${delay} ms)`,
  prompt,
];
const progressWords = /^Pass (\d+), (\d+) exchanges so far\.$/;
const pausedWords = /^Paused in pass \d+(, before the first comparison|\. Bars \d+ and \d+ were compared last: \d+ and \d+ cells long)\.$/;

// The lines the region holds now.
function region(page) {
  return page.evaluate(() => [...document.getElementById('reader').children].map((p) => p.textContent));
}

// Waits until the region holds `lines`, and fails with what it holds.
async function heard(demo, lines, what) {
  const until = Date.now() + 10000;
  let now;
  while (!(now = await region(demo.page)).every((line, i) => line === lines[i]) || now.length !== lines.length) {
    if (Date.now() > until) assert.deepEqual(now, lines, what);
    await new Promise((r) => setTimeout(r, 20));
  }
  if (browserName === 'chromium') {
    // The browser hands assistive technology the same words, in a live
    // region that says them all whenever they change.
    const node = await demo.page.accessibility.snapshot({root: await demo.page.$('#reader')});
    assert.equal(node.role, 'status', what);
    assert.equal(node.live, 'polite', what);
    assert.ok(node.atomic, what);
    assert.deepEqual((node.children || []).map((child) => child.name), lines, `${what}: the accessibility tree`);
  }
}

// From now on, every text the region holds, and when, on the page's clock.
function recordRegion(page) {
  return page.evaluate(() => {
    const reader = document.getElementById('reader');
    window.regionSaid = [];
    new MutationObserver(() => window.regionSaid.push({at: performance.now(),
      text: [...reader.children].map((p) => p.textContent).join(' ')}))
      .observe(reader, {childList: true, subtree: true, characterData: true});
  });
}
const regionSaid = (page) => page.evaluate(() => window.regionSaid);

describe('what screen readers hear', () => {
  const env = useSiteAndBrowser();

  it('hears the first screen whole, and at each prompt after it what changed and the prompt', async () => {
    const demo = await openDemo(env.browser, env.site.url);
    await demo.waitForRow(16, screens.prompt);
    await heard(demo, menuWords(), 'the first menu');
    // A step at a time: each answer typed once its prompt is there.
    const steps = [
      ['10\r', ['Enter Delay (milliseconds):'], 'the delay prompt'],
      ['2\r', ['10) Set Delay Value (Setting = 2 ms)', prompt], 'the menu with its new delay'],
      ['8\r', ['Enable Sound Effects? (Y/N):'], 'the sound prompt'],
      ['n\r', [prompt], 'the menu, the sound as it was'],
      ['9\r', ['New bars are drawn.', prompt], 'new bars'],
      ['1\r', ['The sort is running. Esc stops it.'], 'a sort'],
    ];
    for (const [keys, lines, what] of steps) {
      await demo.type(keys);
      await heard(demo, lines, what);
    }
    await demo.page.keyboard.press('Escape');
    await heard(demo, [prompt], 'the menu after a sort stopped');
    await demo.type('10\r');
    await heard(demo, ['Enter Delay (milliseconds):'], 'the delay prompt again');
    await demo.type('0\r');
    await heard(demo, ['10) Set Delay Value (Setting = 0 ms)', prompt], 'delay 0');
    await demo.type('1\r');
    await heard(demo, [screens.done], 'the completion prompt');
    await demo.type('\r');
    const rows = await demo.waitForRow(16, screens.prompt);
    // A sort at delay 0 can take less than the clock's hundredth.
    const time = rows[7].slice(30);
    await heard(demo, time === '0.00000' ? [prompt] : [`1) Bubble Sort ${time}`, prompt], 'the menu with its time');
    await demo.type('0\r');
    await heard(demo, ['Program Ended. Have a nice day!', 'Press Enter to start again.'], 'the end');
    // Started again, the program's first menu is heard whole.
    await demo.type('\r');
    await heard(demo, menuWords(), 'the first menu of the program started again');
    assert.deepEqual(demo.problems, []);
  });

  it('hears a running sort at most every 3 s, and at once what pause, step, back, counts and speed change', async () => {
    const demo = await openDemo(env.browser, env.site.url);
    await demo.waitForRow(16, screens.prompt);
    await demo.type('10\r20\r');
    await demo.waitForRow(14, '       10) Set Delay Value (Setting = 20 ms)');
    await recordRegion(demo.page);
    await demo.type('1\r');
    await demo.waitForState('running');
    // A chart at 20 ms a row takes about a second: an exchange a second.
    await demo.page.waitForFunction(() => window.regionSaid.length >= 4, {timeout: 30000});
    const running = await regionSaid(demo.page);
    assert.equal(running[0].text, 'The sort is running. Esc stops it.');
    let [passes, exchanges] = [1, 0];
    for (const said of running.slice(1)) {
      const [, pass, made] = said.text.match(progressWords) || [];
      assert.ok(made, said.text);
      assert.ok(+pass >= passes && +made > exchanges, `${said.text} after pass ${passes}, ${exchanges} exchanges`);
      [passes, exchanges] = [+pass, +made];
    }

    // Each key right after words were said, when the region would hold the
    // sort's progress back for 3 s more: the first after the progress.
    await demo.page.waitForFunction((n) => window.regionSaid.length > n, {timeout: 10000}, running.length);
    const keys = [
      ['c', /^Counts shown: pass \d+, \d+ comparisons, \d+ exchanges\.$/],
      ['+', /^Delay per row: 10 ms\.$/],
      [' ', pausedWords],
      ['-', /^Delay per row: 20 ms\.$/],
      ['ArrowRight', /^Paused in pass \d+\. Bars \d+ and \d+ were compared last/],
      ['ArrowLeft', pausedWords],
      ['c', /^Counts hidden\.$/],
      [' ', /^The sort is running\. Esc stops it\.$/],
    ];
    for (const [key, words] of keys) {
      const from = (await regionSaid(demo.page)).length;
      const pressed = await demo.page.evaluate(() => performance.now());
      await demo.page.keyboard.press(key);
      await demo.page.waitForFunction((n) => window.regionSaid.length > n, {timeout: 10000}, from);
      const said = (await regionSaid(demo.page))[from];
      assert.match(said.text, words, key);
      assert.ok(said.at - pressed < 2000, `${key}: said ${Math.round(said.at - pressed)} ms after it was pressed`);
    }
    // Going on, the progress again, no sooner than 3 s after the last words.
    const goneOn = (await regionSaid(demo.page)).length;
    await demo.page.waitForFunction((n) => window.regionSaid.length > n, {timeout: 30000}, goneOn);
    const all = await regionSaid(demo.page);
    assert.match(all[goneOn].text, progressWords);
    for (const [i, said] of all.entries()) {
      if (i > 0 && progressWords.test(said.text)) {
        const gap = said.at - all[i - 1].at;
        assert.ok(gap >= 2990, `"${said.text}" ${Math.round(gap)} ms after "${all[i - 1].text}"`);
      }
    }
    await demo.page.keyboard.press('Escape');
    await demo.waitForRow(16, screens.prompt);
    assert.deepEqual(demo.problems, []);
  });
});
