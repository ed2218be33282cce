// The keyboard around the screen: the on-screen keys type into the terminal
// as the keyboard does, Esc on any of them does what it does on the screen,
// the keys the screen leaves to the browser, the keyboard's way out of the
// screen on to the keys, and a click beside the screen that leaves the
// keyboard's focus where it is.
'use strict';

// The page's parts share this one name; page.js calls it once, with the
// terminal and the page's parts: `demo` (which gets the class keyboard once
// a key is pressed, for a touch screen's page to show what only a keyboard
// needs), `screen`, `controls` (the keys' and the link's), `keys` (the
// on-screen keys) and `about` (the text under them).
window.SortdemoKeyboard = function (terminal, parts) {
  document.addEventListener('keydown', function used() {
    parts.demo.classList.add('keyboard');
    document.removeEventListener('keydown', used, true);
  }, true);

  // A key types only once the program runs (see page.js's setKeysLive).
  function liveKey(event) {
    var button = event.target.closest('button[data-key]');
    return button && button.getAttribute('aria-disabled') !== 'true' ? button : null;
  }
  parts.keys.addEventListener('click', function (event) {
    var button = liveKey(event);
    if (button) terminal.input(button.getAttribute('data-key'));
  });
  // Esc on a key stops a sort, or clears the line, as on the screen.
  parts.keys.addEventListener('keydown', function (event) {
    if (event.key !== 'Escape' || event.ctrlKey || event.altKey || event.metaKey || event.shiftKey) return;
    if (!liveKey(event)) return;
    event.preventDefault();
    terminal.input('\x1b');
  });

  // The first key under the screen that can be seen.
  function firstKey() {
    var buttons = parts.controls.querySelectorAll('button');
    for (var i = 0; i < buttons.length; ++i) {
      if (buttons[i].getClientRects().length && getComputedStyle(buttons[i]).visibility === 'visible') return buttons[i];
    }
    return null;
  }

  // The keys the browser keeps while the screen has the keyboard, so that
  // its own (Ctrl+L, Ctrl+R, Alt+D, F6 and the rest) work as on any page:
  // F1 to F12, and every key with Ctrl, Alt or Meta but Ctrl+D, the end of
  // the input as on the terminal.  A character typed with AltGr is the
  // screen's.  xterm.js leaves a key alone, not even keeping it from the
  // browser, when its handler below says so.
  function browsersKey(event) {
    if (/^F([1-9]|1[0-2])$/.test(event.key)) return true;
    if (!event.ctrlKey && !event.altKey && !event.metaKey) return false;
    if (event.getModifierState && event.getModifierState('AltGraph')) return false;
    var endOfInput = event.ctrlKey && !event.altKey && !event.metaKey && !event.shiftKey && event.key.toLowerCase() === 'd';
    return !endOfInput;
  }

  // Tab is a key of the program's; Shift+Tab, or Tab right after Esc (as in
  // editors that keep Tab), takes the keyboard on to the first key, from
  // where Tab and Shift+Tab go on as anywhere else.
  var EscapeThenTabMs = 2000;
  var escapeAt = -Infinity;
  terminal.attachCustomKeyEventHandler(function (event) {
    if (/^(Shift|Control|Alt|AltGraph|Meta)$/.test(event.key)) return true;
    if (event.type !== 'keydown') return !browsersKey(event);
    if (browsersKey(event)) {
      escapeAt = -Infinity;
      return false;
    }
    var plain = !event.ctrlKey && !event.altKey && !event.metaKey;
    var leave = event.key === 'Tab' && plain && (event.shiftKey || event.timeStamp - escapeAt < EscapeThenTabMs);
    escapeAt = event.key === 'Escape' && plain ? event.timeStamp : -Infinity;
    if (!leave) return true;
    var key = firstKey();
    if (!key) return true;
    event.preventDefault();
    key.focus();
    return false;
  });

  // A click or tap beside the screen (on a key, say) leaves the keyboard's
  // focus where it is; the text about the demo can still be selected.
  document.addEventListener('mousedown', function (event) {
    if (!parts.screen.contains(event.target) && !parts.about.contains(event.target)) event.preventDefault();
  });

  return {firstKey: firstKey};
};
