// The page by keyboard and for assistive technology: Tab stays the
// program's, the browser keeps its own keys, Shift+Tab or Esc then Tab
// leaves the screen for the keys in every state of the program, the keys
// follow in the order they show with their focus shown (the screen's too),
// Esc on a key does what it does on the screen, no key sends a keyboard
// user past the completion prompt, the way out is said, the text box is
// named for its prompt and every key for its label, axe finds nothing, and
// the keys are dead until the program runs.  Firefox has no accessibility
// tree to read: there the names are read from the page itself.
'use strict';

const assert = require('node:assert/strict');
const {describe, it} = require('node:test');
const {screens, openDemo, waitForMenu, tabHoldingBack, useSiteAndBrowser, browserName, shortSortSeed,
  axeViolations} = require('./web_page.js');

// The element with the keyboard's focus: the terminal's text box, a key by
// its label, or another.
function focused(page) {
  return page.evaluate(() => {
    const el = document.activeElement;
    if (el && el.classList.contains('xterm-helper-textarea')) return 'screen';
    if (el && el.id === 'rows-switch') return 'rows switch';
    if (el && el.closest('#keys') && el.tagName === 'BUTTON') return `key ${el.textContent}`;
    return el ? el.tagName : 'none';
  });
}

// The keys a visitor can see, in the order they stand in the page.
function visibleKeys(page) {
  return page.evaluate(() => [...document.querySelectorAll('#keys button')]
    .filter((b) => getComputedStyle(b).visibility === 'visible' && b.getClientRects().length)
    .map((b) => `key ${b.textContent}`));
}

// Presses `key` with the modifier or modifiers held.
async function press(page, key, modifier) {
  const modifiers = [].concat(modifier || []);
  for (const m of modifiers) await page.keyboard.down(m);
  await page.keyboard.press(key);
  for (const m of modifiers.reverse()) await page.keyboard.up(m);
}

// Records, for every key pressed from now on, whether the page kept it from
// the browser, once its handlers have run (the terminal's stop it on its
// way).
function recordKeys(page) {
  return page.evaluate(() => {
    window.keysSeen = [];
    for (const type of ['keydown', 'keypress']) {
      window.addEventListener(type, (e) => setTimeout(() => window.keysSeen.push({
        type, key: e.key, ctrl: e.ctrlKey, alt: e.altKey, meta: e.metaKey, prevented: e.defaultPrevented})), true);
    }
  });
}

// The WCAG contrast of two CSS colours, rgb() or rgba() with no
// transparency.
function contrast(a, b) {
  const luminance = (css) => {
    const [r, g, b] = css.match(/\d+(\.\d+)?/g).slice(0, 3).map((v) => {
      const c = v / 255;
      return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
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
    // The screen's ring: 2 px at least, and 3:1 against the colours beside
    // it, the page's outside and the screen's frame inside (or the page's
    // again, in the gap between them).
    const screenRing = () => demo.page.evaluate(() => {
      const style = getComputedStyle(document.getElementById('screen'));
      return {style: style.outlineStyle, width: parseFloat(style.outlineWidth), colour: style.outlineColor,
        offset: parseFloat(style.outlineOffset), border: style.borderTopColor,
        page: getComputedStyle(document.body).backgroundColor};
    });
    const ring = await screenRing();
    assert.ok(ring.style === 'solid' && ring.width >= 2, JSON.stringify(ring));
    const inside = ring.offset > 0 ? ring.page : ring.border;
    for (const beside of [ring.page, inside]) {
      assert.ok(contrast(ring.colour, beside) >= 3, `the ring ${ring.colour} against ${beside}: ${contrast(ring.colour, beside)}`);
    }
    await press(demo.page, 'Tab', 'Shift');
    assert.equal((await screenRing()).style, 'none', 'no ring once the screen has lost the keyboard');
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
    // Past the last key the keyboard leaves the keys for the switch of
    // rows, then the link (and the browser's own bars, in Firefox).
    await press(demo.page, 'Tab');
    assert.equal(await focused(demo.page), 'rows switch', 'past the last key');
    await press(demo.page, 'Tab');
    assert.equal(await focused(demo.page), 'A', 'past the switch');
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
    // Which keys the screen takes, and which it leaves to the browser.
    assert.match(note.note, /The screen takes typing, Enter, Backspace, Esc, the arrows, Ctrl\+D and Tab, which types a blank/);
    assert.match(note.note, /other keys with Ctrl, Alt or Meta, and F1 to F12, are the browser's/);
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
    if (browserName === 'chromium') {
      // The keys in the accessibility tree, by their names.
      const names = [];
      const walk = (node) => {
        if (node.role === 'button') names.push(node.name);
        (node.children || []).forEach(walk);
      };
      walk(await demo.page.accessibility.snapshot());
      for (const key of ['1', '0', '⌫ Backspace', 'Clear the line (Esc)', 'Enter']) assert.ok(names.includes(key), key);
    }

    // Every key's name begins with what it shows, at every prompt.
    for (const keys of ['', '10\r', '5\r8\r']) {
      await demo.type(keys);
      const names = await demo.page.evaluate(() => [...document.querySelectorAll('button')]
        .map((b) => [b.textContent.trim(), b.getAttribute('aria-label') || b.textContent.trim()]));
      for (const [label, keyName] of names) assert.ok(label && keyName.startsWith(label), `"${keyName}" for "${label}"`);
    }
    assert.deepEqual(demo.problems, []);
  });

  it('leaves nothing for axe to find at any screen of the program', async () => {
    const demo = await openDemo(env.browser, env.site.url);
    await demo.waitForRow(16, screens.prompt);
    const steps = [
      ['menu', async () => {}],
      ['delay', () => demo.type('10\r')],
      ['sound', () => demo.type('5\r8\r')],
      ['running', () => demo.type('n\r1\r')],
      ['paused', () => demo.type(' ')],
      ['done', async () => {
        await demo.page.keyboard.press('Escape');
        await demo.waitForState('menu');
        await demo.type('10\r0\r1\r');
      }],
      ['ended', () => demo.type('\r0\r')],
    ];
    for (const [state, step] of steps) {
      await step();
      await demo.waitForState(state);
      // The completion prompt is in the colour the chart left set, that of
      // its last bar, as on the PC, which may be a dark one; the hint under
      // the keys says the same in colours anyone can read.
      const exclude = state === 'done' ? ['#terminal .xterm-rows > div:nth-child(47)'] : [];
      assert.deepEqual(await axeViolations(demo.page, exclude), [], state);
    }
  });

  it('leaves the browser its keys with Ctrl, Alt or Meta and F1 to F12, and takes the demo\'s', async () => {
    const demo = await openDemo(env.browser, env.site.url);
    await demo.waitForRow(16, screens.prompt);
    await recordKeys(demo.page);
    // Those that would reach the address bar, reload, find, zoom or open
    // the browser's tools; the headless browsers act on none of them but F6,
    // which in Firefox takes the keyboard out of the page, so it comes last
    // and the screen is given the keyboard again.
    const browsers = [
      ['l', 'Control'], ['r', 'Control'], ['d', 'Alt'], ['F5'], ['F1'], ['F12'], ['f', 'Control'],
      ['=', 'Control'], ['I', ['Control', 'Shift']], ['l', 'Meta'], ['1', 'Alt'], ['ArrowRight', 'Control'], ['F6'],
    ];
    for (const [key, modifier] of browsers) await press(demo.page, key, modifier);
    await demo.page.evaluate(() => Module.terminal.focus());
    const ours = [['Tab'], ['Escape'], ['ArrowRight'], ['ArrowLeft'], ['Backspace'], ['x'], ['5']];
    for (const [key] of ours) await press(demo.page, key);
    await demo.page.waitForFunction((n) => window.keysSeen.filter((k) => k.type === 'keydown' &&
      !/^(Control|Alt|Meta|Shift)$/.test(k.key)).length >= n, {}, browsers.length + ours.length);
    const seen = await demo.page.evaluate(() => window.keysSeen.filter((k) => !/^(Control|Alt|Meta|Shift)$/.test(k.key)));
    const downs = seen.filter((k) => k.type === 'keydown');
    assert.deepEqual(downs.map((k) => k.key), [...browsers, ...ours].map(([key]) => key));
    for (const k of downs.slice(0, browsers.length)) assert.equal(k.prevented, false, `${JSON.stringify(k)} reaches the browser`);
    for (const k of seen.filter((k) => k.type === 'keypress' && (k.ctrl || k.alt || k.meta))) {
      assert.equal(k.prevented, false, `${JSON.stringify(k)} reaches the browser`);
    }
    // The demo's own keys it keeps, on their way down or as the character
    // they type.
    for (const [key] of ours) {
      assert.ok(seen.some((k) => k.key === key && k.prevented), `${key} is the screen's: ${JSON.stringify(seen)}`);
    }
    // Alt+D and the rest typed nothing; the screen's keys did their work
    // (Tab a blank, Esc cleared it, x and 5 typed) and it kept the keyboard.
    await demo.waitForRow(16, `${screens.prompt} x5`);
    assert.equal(await focused(demo.page), 'screen');
    assert.deepEqual(demo.problems, []);
  });

  it('takes Esc on a focused key as the screen does: it clears the line, and stops a sort running or paused', async () => {
    const demo = await openDemo(env.browser, env.site.url);
    await demo.waitForRow(16, screens.prompt);
    await demo.type('10\r5\r12');
    await demo.waitForRow(16, `${screens.prompt} 12`);
    await demo.page.focus('#keys button[data-key="7"]');
    await press(demo.page, 'Escape');
    await demo.waitForRow(16, screens.prompt);
    assert.equal(await focused(demo.page), 'key 7', 'the key keeps the keyboard');
    for (const paused of [false, true]) {
      await demo.page.evaluate(() => Module.terminal.focus());
      await demo.type('1\r');
      await demo.waitForState('running');
      await press(demo.page, 'Tab', 'Shift');
      assert.equal(await focused(demo.page), 'key Pause');
      if (paused) {
        await press(demo.page, ' ');
        await demo.waitForState('paused');
        await press(demo.page, 'Tab');
        assert.equal(await focused(demo.page), 'key Step');
      }
      await press(demo.page, 'Escape');
      const menu = await demo.waitForRow(16, screens.prompt);
      assert.equal(menu[7], '       1) Bubble Sort         0.00000', 'stopped, so not timed');
    }
    assert.deepEqual(demo.problems, []);
  });

  it('moves the keyboard from the on-screen Enter that starts a sort to its Pause, and shows the completion prompt', async () => {
    const demo = await openDemo(env.browser, `${env.site.url}?seed=${shortSortSeed}`);
    await demo.waitForRow(16, screens.prompt);
    await demo.type('10\r1\r');
    await demo.waitForRow(14, '       10) Set Delay Value (Setting = 1 ms)');
    // 1 and Enter on the keys, pressed by keyboard.
    await demo.page.focus('#keys button[data-key="1"]');
    await press(demo.page, 'Enter');
    await demo.waitForRow(16, `${screens.prompt} 1`);
    await demo.page.focus('#enter');
    await press(demo.page, 'Enter');
    await demo.waitForState('running');
    assert.equal(await focused(demo.page), 'key Pause');
    assert.deepEqual(await visibleKeys(demo.page),
      ['Pause', 'Step', 'Back', 'Faster', 'Slower', 'Counts', 'Stop'].map((k) => `key ${k}`));
    // Space pauses; Faster, three keys on, makes it delay 0; Go on ends it.
    await press(demo.page, ' ');
    await demo.waitForState('paused');
    for (let i = 0; i < 3; ++i) await press(demo.page, 'Tab');
    assert.equal(await focused(demo.page), 'key Faster');
    await press(demo.page, ' ');
    await demo.waitForRow(50, 'Delay per row: 0 ms');
    for (let i = 0; i < 3; ++i) await press(demo.page, 'Tab', 'Shift');
    assert.equal(await focused(demo.page), 'key Go on');
    await press(demo.page, ' ');
    await demo.waitForRow(47, screens.done, 20000);
    await demo.waitForState('done');
    // The keyboard is on a key that cannot pass over the prompt, and the
    // prompt stays however often that key is pressed.
    const key = await focused(demo.page);
    assert.ok(key.startsWith('key') && key !== 'key Enter', key);
    for (let i = 0; i < 3; ++i) await press(demo.page, ' ');
    await new Promise((r) => setTimeout(r, 500));
    assert.ok((await demo.rows())[46].startsWith(screens.done));
    assert.equal((await demo.around()).state, 'done');
    assert.deepEqual(demo.problems, []);
  });

  it('shows the keys unavailable until the program runs, and a tap on one then types nothing', async () => {
    const {page, release, close} = await tabHoldingBack(env.browser, /^\/sortdemo\.wasm$/);
    await page.goto(env.site.url, {waitUntil: 'load'});
    const keys = () => page.evaluate(() => [...document.querySelectorAll('#keys button')]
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
