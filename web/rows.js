// How many rows the screen shows: all 50 of the PC's, or, where those
// would be too small to read (a phone's screen), 26, which the program
// fills with its chart at half height (two bars a row) and the lines under
// it, so that each row is about twice as tall.  The switch under the keys
// lets a visitor choose either, for the rest of the visit.
'use strict';

// The page's parts share this one name; page.js calls it once, with the
// switch (a button whose aria-pressed says whether the rows are the taller
// ones) and a function called with the new number of rows at each change.
window.SortdemoRows = function (button, changed) {
  var Whole = 50;
  // 23 rows of chart and 3 for the most lines a sort shows under it at
  // once: the counts, the paused line and the delay.
  var Taller = 26;
  // The least height of a row, in CSS px, that stays readable.
  var LeastRowPx = 8;
  var storageKey = 'sortdemo.rows';

  // The visitor's choice, kept in the tab for a reload; none where the
  // browser keeps no storage.
  function stored() {
    try {
      return sessionStorage.getItem(storageKey);
    } catch (e) {
      return null;
    }
  }
  var chosen = {taller: Taller, whole: Whole}[stored()] || 0;
  var rows = 0;

  function show(next) {
    if (next === rows) return;
    rows = next;
    button.setAttribute('aria-pressed', rows === Taller ? 'true' : 'false');
    changed(rows);
  }

  button.addEventListener('click', function () {
    chosen = rows === Taller ? Whole : Taller;
    try {
      sessionStorage.setItem(storageKey, chosen === Taller ? 'taller' : 'whole');
    } catch (e) {
      // kept for this page only
    }
    show(chosen);
  });

  return {
    // The rows for a screen `height` CSS px high, inside its frame: the
    // visitor's choice, or the taller rows where the 50 would be too small.
    fit: function (height) {
      show(chosen || (height / Whole < LeastRowPx ? Taller : Whole));
      return rows;
    },
  };
};
