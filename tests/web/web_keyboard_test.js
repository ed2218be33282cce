// The page by keyboard and for assistive technology: Tab stays the
// program's, Shift+Tab or Esc then Tab leaves the screen for the keys in
// every state of the program, the keys follow in the order they show with
// their focus shown, the way out is said, the text box is named for its
// prompt and every key for its label, axe finds nothing, and the keys are
// dead until the program runs.  Firefox has no accessibility tree to read:
// there the names are read from the page itself.
'use strict';

const assert = require('node:assert/strict');
const {describe, it} = require('node:test');
const {screens, openDemo, waitForMenu, tabHoldingBack, useSiteAndBrowser, browserName} = require('./web_page.js');

// The element with the keyboard's focus: the terminal's text box, a key by
// its label, or another.
function focused(page) {
  return page.evaluate(() => {
    const el = document.activeElement;
    if (el && el.classList.contains('xterm-helper-textarea')) return 'screen';
    if (el && el.closest('#controls') && el.tagName === 'BUTTON') return `key ${el.textContent}`;
    return el ? el.tagName : 'none';
  });
}

// The keys a visitor can see, in the order they stand in the page.
function visibleKeys(page) {
  return page.evaluate(() => [...document.querySelectorAll('#controls button')]
    .filter((b) => getComputedStyle(b).visibility === 'visible' && b.getClientRects().length)
    .map((b) => `key ${b.textContent}`));
}

async function press(page, key, modifier) {
  if (modifier) await page.keyboard.down(modifier);
  await page.keyboard.press(key);
  if (modifier) await page.keyboard.up(modifier);
}

// The ways out of the screen.
const waysOut = {
  'Shift+Tab': (page) => press(page, 'Tab', 'Shift'),
  'Esc then Tab': async (page) => {
    await press(page, 'Escape');
    await press(page, 'Tab');
  },
};

// The program's states, each reached from the menu, and how to get back.
const delayRow = '       10) Set Delay Value (Setting = 5 ms)';
const states = {
  menu: {to: async () => {}, back: async () => {}},
  delay: {to: (demo) => demo.type('10\r'), back: (demo) => demo.type('5\r')},
  sound: {to: (demo) => demo.type('8\r'), back: (demo) => demo.type('n\r')},
  // At 5 ms a row a sort takes minutes: Esc stops it.
  running: {to: (demo) => demo.type('1\r'), back: (demo) => demo.page.keyboard.press('Escape')},
  ended: {to: (demo) => demo.type('0\r'), back: (demo) => demo.type('\r')},
};

async function axeViolations(page) {
  await page.addScriptTag({path: require.resolve('axe-core/axe.min.js')});
  return page.evaluate(async () => {
    // Also the check that each name holds its visible label.
    const result = await axe.run(document, {rules: {'label-content-name-mismatch': {enabled: true}}});
    return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  });
}

describe('the web page by keyboard and for assistive technology', () => {
  const env = useSiteAndBrowser();

  it('leaves the screen for the first key by Shift+Tab or Esc then Tab in every state; Tab alone types', async () => {
    const demo = await openDemo(env.browser, env.site.url);
    await demo.waitForRow(16, screens.prompt);
    await demo.type('10\r5\r');
    await demo.waitForRow(14, delayRow);

    for (const [state, {to, back}] of Object.entries(states)) {
      for (const [way, leave] of Object.entries(waysOut)) {
        await demo.waitForState('menu');
        await to(demo);
        await demo.waitForState(state);
        assert.equal(await focused(demo.page), 'screen', `${state}: the screen has the keyboard`);
        let first = (await visibleKeys(demo.page))[0];
        await leave(demo.page);
        if (state === 'running' && way === 'Esc then Tab') {
          // Esc stopped the sort: its keys gave their place back to the
          // line's, and the focus went on to the first of those.
          await demo.waitForState('menu');
          first = (await visibleKeys(demo.page))[0];
          await demo.page.waitForFunction(() => document.activeElement.textContent === '1');
        }
        assert.equal(await focused(demo.page), first, `${state}, ${way}`);
        // Back into the screen the way the page's order goes.
        await press(demo.page, 'Tab', 'Shift');
        assert.equal(await focused(demo.page), 'screen', `${state}, ${way}: Shift+Tab from the first key`);
        // Esc stopped the sort.
        if (state !== 'running' || way !== 'Esc then Tab') await back(demo);
      }
    }

    // Tab alone is a blank on the line, and so is Tab after Esc and another key.
    await demo.waitForRow(16, screens.prompt);
    await demo.type('1');
    await press(demo.page, 'Tab');
    await demo.type('2');
    await press(demo.page, 'Escape');
    await demo.type('3');
    await press(demo.page, 'Tab');
    await demo.type('4');
    await demo.waitForRow(16, `${screens.prompt} 3 4`);
    assert.equal(await focused(demo.page), 'screen');
    assert.deepEqual(demo.problems, []);
  });

  it('goes on through the keys in the order they show, each with its focus shown, and they type', async () => {
    const demo = await openDemo(env.browser, env.site.url);
    await demo.waitForRow(16, screens.prompt);
    const screenBorder = () => demo.page.evaluate(() => getComputedStyle(document.getElementById('screen')).borderTopColor);
    const withFocus = await screenBorder();
    await press(demo.page, 'Tab', 'Shift');
    assert.notEqual(await screenBorder(), withFocus, 'the screen shows whether it has the keyboard');
    // A key pressed by keyboard types into the program and keeps the focus.
    await demo.page.focus('#keys button[data-key="7"]');
    await press(demo.page, 'Enter');
    await press(demo.page, ' ');
    await demo.waitForRow(16, `${screens.prompt} 77`);
    assert.equal(await focused(demo.page), 'key 7');
    // From the screen, key by key.
    await demo.page.evaluate(() => Module.terminal.focus());
    await press(demo.page, 'Tab', 'Shift');
    const keys = await visibleKeys(demo.page);
    for (const [i, key] of keys.entries()) {
      if (i > 0) await press(demo.page, 'Tab');
      assert.equal(await focused(demo.page), key);
      const ring = await demo.page.evaluate(() => {
        const style = getComputedStyle(document.activeElement);
        return [style.outlineStyle, parseFloat(style.outlineWidth)];
      });
      assert.ok(ring[0] !== 'none' && ring[1] >= 2, `${key}: focus ring ${ring}`);
    }
    // Past the last key the keyboard leaves the keys (for the browser's
    // own bars, in Firefox).
    await press(demo.page, 'Tab');
    assert.ok(!(await focused(demo.page)).startsWith('key'), 'past the last key');
    assert.deepEqual(demo.problems, []);
  });

  it('says how to leave the screen, names the text box for its prompt and each key by its label first', async () => {
    const demo = await openDemo(env.browser, env.site.url);
    await demo.waitForRow(16, screens.prompt);
    const note = await demo.page.evaluate(() => {
      const text = (id) => document.getElementById(id).textContent;
      return {
        note: text('keyboard-note'),
        shown: document.getElementById('keyboard-note').getClientRects().length > 0,
        box: text(Module.terminal.textarea.getAttribute('aria-describedby')),
        screen: text(document.getElementById('screen').getAttribute('aria-describedby')),
      };
    });
    assert.match(note.note, /Tab types a blank/);
    assert.match(note.note, /Shift\+Tab, or Esc then Tab, goes on to the keys/);
    assert.ok(note.shown, 'on a page without a touch screen, shown');
    assert.equal(note.box, note.note);
    assert.equal(note.screen, note.note);

    // The text box's name is the prompt the cursor stands after.
    const name = () => demo.page.evaluate(() => Module.terminal.textarea.getAttribute('aria-label'));
    const prompts = [
      ['menu', '', screens.prompt.trim()],
      ['delay', '10\r', 'Enter Delay (milliseconds):'],
      ['menu', '0\r', screens.prompt.trim()],
      ['done', '1\r', screens.done],
      ['ended', '\r0\r', 'Press Enter to start again.'],
    ];
    for (const [state, keys, prompt] of prompts) {
      await demo.type(keys);
      await demo.waitForState(state);
      assert.equal(await name(), prompt, state);
      if (browserName === 'chromium') {
        const box = await demo.page.accessibility.snapshot({root: await demo.page.$('.xterm-helper-textarea')});
        assert.equal(box.name, prompt, `${state}: the name in the accessibility tree`);
        assert.equal(box.description, note.note, `${state}: the description in the accessibility tree`);
      }
    }
    await demo.type('\r');
    await demo.waitForState('menu');

    // Every key's name begins with what it shows, at every prompt.
    for (const keys of ['', '10\r', '5\r8\r']) {
      await demo.type(keys);
      const names = await demo.page.evaluate(() => [...document.querySelectorAll('button')]
        .map((b) => [b.textContent.trim(), b.getAttribute('aria-label') || b.textContent.trim()]));
      for (const [label, keyName] of names) assert.ok(label && keyName.startsWith(label), `"${keyName}" for "${label}"`);
    }
    assert.deepEqual(demo.problems, []);
  });

  it('leaves nothing for axe to find at the menu, at a prompt, in a sort or at the end', async () => {
    const demo = await openDemo(env.browser, env.site.url);
    await demo.waitForRow(16, screens.prompt);
    const steps = [
      ['menu', async () => {}],
      ['sound', () => demo.type('8\r')],
      ['running', () => demo.type('n\r10\r5\r1\r')],
      ['ended', async () => {
        await demo.page.keyboard.press('Escape');
        await demo.waitForState('menu');
        await demo.type('0\r');
      }],
    ];
    for (const [state, step] of steps) {
      await step();
      await demo.waitForState(state);
      assert.deepEqual(await axeViolations(demo.page), [], state);
    }
  });

  it('shows the keys unavailable until the program runs, and a tap on one then types nothing', async () => {
    const {page, release, close} = await tabHoldingBack(env.browser, /^\/sortdemo\.wasm$/);
    await page.goto(env.site.url, {waitUntil: 'load'});
    const keys = () => page.evaluate(() => [...document.querySelectorAll('#controls button')]
      .map((b) => [b.getAttribute('aria-disabled'), getComputedStyle(b).color]));
    const dead = await keys();
    assert.ok(dead.every(([disabled]) => disabled === 'true'), JSON.stringify(dead));
    await page.click('#keys button[data-key="5"]');
    release();
    await waitForMenu(page);
    const live = await keys();
    assert.ok(live.every(([disabled]) => disabled === 'false'), JSON.stringify(live));
    assert.notEqual(live[0][1], dead[0][1], 'a live key looks other than a dead one');
    await close();
  });
});
