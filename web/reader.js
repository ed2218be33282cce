// What screen readers hear of the demo: the page's status region, which is
// read out whenever its text changes.  page.js makes one reader for it and
// tells it what the screen shows at each prompt, and what the program and
// the page say besides; the reader decides what is worth saying.
'use strict';

// The page's parts share this one name; page.js calls it once.
window.SortdemoReader = function (region) {
  // A running sort says how it stands at every exchange; the region says so
  // at most this often, so that a screen reader can finish a sentence.
  var ProgressGapMs = 3000;
  var lastSaid = -Infinity;
  // The words last heard on each row of the screen: a row the screen blanks
  // for a while (the menu's, during a sort) keeps them, so that the menu
  // shown again is read for what changed on it, not whole.
  var heard = [];
  // The fixed text of the prompt last seen on each row, the words before
  // the cursor there at a key wait, so that an answer typed after it is not
  // news once the cursor has moved on.
  var prompts = [];

  function say(lines) {
    region.textContent = '';
    lines.forEach(function (line) {
      var p = document.createElement('p');
      p.textContent = line;
      region.appendChild(p);
    });
    lastSaid = performance.now();
  }

  // A row's words: nothing for a row of bars (one bar a row, or two in the
  // half and full blocks), and no box frame or blanks.
  var frameGlyphs = /[\u2550-\u256c\u2591]+/g;
  function readable(line) {
    if (/^(\u263b+|[\u2580\u2584\u2588]+) *$/.test(line)) return '';
    return line.replace(frameGlyphs, ' ').replace(/ +/g, ' ').trim();
  }
  function withoutAnswer(words, y) {
    var prompt = prompts[y];
    return prompt && words.indexOf(prompt) === 0 ? prompt : words;
  }

  return {
    say: say,
    readable: readable,

    // A prompt on the screen (`rows`, the cursor on row `at` before column
    // `column`): the rows whose words were not heard last on that row, and
    // the prompt's own, after `news` if there is some.
    prompt: function (rows, at, column, news) {
      var lines = news ? [news] : [];
      rows.forEach(function (row, y) {
        var words = readable(row);
        if (words && (y === at || withoutAnswer(words, y) !== heard[y])) lines.push(words);
      });
      this.hear(rows, at, column);
      say(lines);
    },

    // The screen at a prompt that says nothing new (the echo of a key
    // typed): what it shows is heard all the same.
    hear: function (rows, at, column) {
      var fixed = readable(rows[at].slice(0, column));
      var known = prompts[at];
      if (fixed && !(known && fixed.indexOf(known) === 0)) prompts[at] = fixed;
      rows.forEach(function (row, y) {
        var words = readable(row);
        if (words) heard[y] = withoutAnswer(words, y);
      });
    },

    // The screen is read whole at its next prompt (the program started
    // again).
    forget: function () {
      heard = [];
      prompts = [];
    },

    // Words from the program: said at once, or, for a running sort's
    // progress, only once some seconds have passed since the last words.
    program: function (words, progress) {
      if (progress && performance.now() - lastSaid < ProgressGapMs) return;
      say([words]);
    },
  };
};
