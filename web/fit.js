// The terminal scaled into the screen's box.  The PC showed its text screen
// on a 4:3 monitor: the terminal is drawn at its own size and scaled into
// the 4:3 box that page.css keeps, on a computer's screen each row a whole
// number of device pixels so that the lines through rows stay sharp.  A fit
// reads the sizes of the box and of the terminal and writes one style; it
// also tells the rows' choice (rows.js) how high the box is.
'use strict';

// The page's parts share this one name; page.js calls it once, with the
// terminal, the screen's box (`screen`), the element that holds the
// terminal (`holder`), the page's cursor (cursor.js) and the rows' choice.
window.SortdemoFit = function (terminal, parts) {
  var shownTransform = '';
  var shown = null;  // the terminal's rows on the page, once it is open

  // The height of the 4:3 screen the box leaves room for, in CSS px.
  function screenHeight() {
    var width = parts.screen.clientWidth - 6;
    var height = parts.screen.clientHeight - 6;
    return Math.min(height, width * 3 / 4);
  }

  function fit() {
    var began = performance.now();
    var most = screenHeight();
    parts.rows.fit(most);
    var width = parts.screen.clientWidth - 6;
    var dpr = window.devicePixelRatio || 1;
    var rowHeight = Math.max(1, most / terminal.rows);
    // Rows big enough to read from afar give up less than a device pixel
    // each to start on one; on a phone's small screen every pixel counts.
    if (rowHeight >= 8) rowHeight = Math.floor(rowHeight * dpr) / dpr;
    var height = terminal.rows * rowHeight;
    var screenWidth = height * 4 / 3;
    var left = Math.round((width - screenWidth) / 2 * dpr) / dpr;
    var cell = {width: shown.offsetWidth / terminal.cols, height: shown.offsetHeight / terminal.rows};
    var transform = 'translate(' + left + 'px, 0) scale(' + screenWidth / shown.offsetWidth + ', ' +
      height / shown.offsetHeight + ')';
    parts.cursor.fitted(cell);
    if (transform !== shownTransform) parts.holder.style.transform = shownTransform = transform;
    // Each fit's length, for the tests and the benchmark; older browsers
    // take no times here.
    try {
      performance.measure('sortdemo fit', {start: began, end: performance.now()});
    } catch (e) {
      // not measured
    }
  }

  // One fit a frame at most, for a change of the box, or of the terminal's
  // own size (a new device pixel ratio).
  var fitPending = false;
  function fitSoon() {
    if (fitPending) return;
    fitPending = true;
    requestAnimationFrame(function () {
      fitPending = false;
      fit();
    });
  }

  return {
    // The rows the terminal is to open with, for the box as it stands.
    rows: function () { return parts.rows.fit(screenHeight()); },
    // The terminal has opened: the first fit comes before anything is
    // drawn, and one comes at once when the terminal takes other rows, in
    // the same frame as the screen drawn for them.
    opened: function () {
      shown = parts.holder.querySelector('.xterm-screen');
      fit();
      terminal.onResize(fit);
      if (window.ResizeObserver) {
        var observer = new ResizeObserver(fitSoon);
        [shown, parts.screen].forEach(function (el) { observer.observe(el); });
      } else {
        window.addEventListener('resize', fitSoon);
      }
    },
  };
};
