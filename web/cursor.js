// The cursor the page draws over the terminal (whose own is never seen):
// shown when the program shows it (at a key wait), at the terminal's
// cursor, as the PC's underline, two scan lines of eight.  While the screen
// has the keyboard's focus it blinks as the PC's did, on for 8 frames and
// off for 8 at 70 frames a second, from each key for 21 blinks (some 5 s),
// then stays on, so that a page at rest does nothing.  The blink changes
// only the opacity, which the browser's compositor animates alone.  It does
// not blink for those who ask for less motion.
'use strict';

// The page's parts share this one name; page.js calls it once, with the
// terminal and the element that holds it, before the terminal opens.
window.SortdemoCursor = function (terminal, holder) {
  var BlinkFrames = [{opacity: 1}, {opacity: 0}];
  var BlinkTiming = {duration: 16 / 70 * 1000, iterations: 21, easing: 'steps(2, jump-none)'};
  var lessMotion = window.matchMedia ? window.matchMedia('(prefers-reduced-motion: reduce)') : {matches: false};
  var cursor = document.createElement('div');
  cursor.id = 'cursor';
  holder.appendChild(cursor);
  var on = false;        // as the program last set it
  var allowed = false;   // the page lets it show: not while the demo loads
  var shown = false;     // as the page shows it
  var place = '';
  var size = '';
  var blink = null;
  var cell = {width: 0, height: 0};  // a cell of the terminal at its own size

  function update() {
    var show = on && allowed;
    if (show !== shown) {
      shown = show;
      cursor.classList.toggle('shown', show);
      blinkAgain();
    }
    if (!show) return;
    var next = cell.width + 'px ' + cell.height / 4 + 'px';
    if (next !== size) {
      cursor.style.width = cell.width + 'px';
      cursor.style.height = cell.height / 4 + 'px';
      size = next;
    }
    var buffer = terminal.buffer.active;
    var at = 'translate(' + buffer.cursorX * cell.width + 'px, ' + (buffer.cursorY + 0.75) * cell.height + 'px)';
    if (at !== place) cursor.style.transform = place = at;
  }
  // Only a cursor that shows blinks: the browser runs an animation it
  // starts on one that does not on its main thread.
  function blinkAgain() {
    if (!shown || document.activeElement !== terminal.textarea || lessMotion.matches || !cursor.animate) {
      if (blink) blink.cancel();
      return;
    }
    if (!blink) blink = cursor.animate(BlinkFrames, BlinkTiming);
    blink.currentTime = 0;
    blink.play();
  }
  if (lessMotion.addEventListener) lessMotion.addEventListener('change', blinkAgain);
  // Show and hide (DECTCEM), seen before the terminal acts on them.
  [['h', true], ['l', false]].forEach(function (mode) {
    terminal.parser.registerCsiHandler({prefix: '?', final: mode[0]}, function (params) {
      if (params.indexOf(25) >= 0) {
        on = mode[1];
        update();
      }
      return false;
    });
  });
  terminal.onCursorMove(function () { if (on) update(); });
  terminal.onData(blinkAgain);

  return {
    // The terminal has opened: its text box's focus starts and stops the
    // blink.
    opened: function () {
      terminal.textarea.addEventListener('focus', blinkAgain);
      terminal.textarea.addEventListener('blur', blinkAgain);
    },
    // The size of a cell of the terminal at its own size, at every fit.
    fitted: function (size) {
      cell = size;
      update();
    },
    // Whether the page lets the cursor show at all.
    allow: function (yes) {
      allowed = yes;
      update();
    },
  };
};
