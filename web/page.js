// The page around the demo: an 80x50 xterm.js terminal in the PC's colours,
// sized to fit the window, handed to the program as Module.terminal.
'use strict';

(function () {
  // The 16 PC text colours, in the PC's order: the program asks for colour n
  // as the terminal's palette entry n.
  var pcColours = [
    '#000000', '#0000aa', '#00aa00', '#00aaaa', '#aa0000', '#aa00aa', '#aa5500', '#aaaaaa',
    '#555555', '#5555ff', '#55ff55', '#55ffff', '#ff5555', '#ff55ff', '#ffff55', '#ffffff',
  ];
  var paletteNames = [
    'black', 'red', 'green', 'yellow', 'blue', 'magenta', 'cyan', 'white',
    'brightBlack', 'brightRed', 'brightGreen', 'brightYellow',
    'brightBlue', 'brightMagenta', 'brightCyan', 'brightWhite',
  ];
  var theme = {background: '#000000', foreground: pcColours[7], cursor: pcColours[7]};
  paletteNames.forEach(function (name, i) { theme[name] = pcColours[i]; });

  var terminal = new Terminal({
    cols: 80,
    rows: 50,
    scrollback: 0,
    theme: theme,
    fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace',
    fontSize: 12,
    lineHeight: 1,
    letterSpacing: 0,
    cursorStyle: 'underline',
    cursorBlink: true,
  });
  var screen = document.getElementById('screen');
  var hint = document.getElementById('hint');
  var title = document.querySelector('h1');
  terminal.open(screen);

  var hints = {
    running: hint.textContent,
    ended: 'The demo has ended. Press Enter to start it again.',
  };

  // The largest font at which all 50 rows and 80 columns fit the window,
  // with the title above and the hint below.
  function fit() {
    var style = getComputedStyle(screen);
    var frame = parseFloat(style.paddingTop) + parseFloat(style.paddingBottom) +
                parseFloat(style.borderTopWidth) + parseFloat(style.borderBottomWidth);
    var margins = 8 + 6 + 6 + 8;
    var height = window.innerHeight - title.offsetHeight - hint.offsetHeight - margins - frame;
    var width = window.innerWidth - 16 - frame;
    var rows = screen.querySelector('.xterm-screen');
    for (var size = 32; size > 6; size -= 0.5) {
      terminal.options.fontSize = size;
      var box = rows.getBoundingClientRect();
      if (box.height <= height && box.width <= width) break;
    }
  }
  fit();
  var pending = false;
  window.addEventListener('resize', function () {
    if (pending) return;
    pending = true;
    requestAnimationFrame(function () {
      pending = false;
      fit();
    });
  });

  // Keys typed before the program has started wait here for it.
  var early = [];
  var earlyInput = terminal.onData(function (text) { early.push(text); });

  terminal.focus();
  document.addEventListener('mousedown', function (event) {
    if (!screen.contains(event.target)) {
      event.preventDefault();
      // Keys typed before the program has started wait here for it.
  var early = [];
  var earlyInput = terminal.onData(function (text) { early.push(text); });

  terminal.focus();
    }
  });

  // What went wrong, if the program cannot start or stops.
  function showProblem(text) {
    hint.textContent = text;
    terminal.write('\x1b[2J\x1b[H' + text);
  }
  var served = location.protocol !== 'file:';
  if (!served) {
    showProblem('The demo runs only from a web server: serve this folder (make serve-web does) and open it there.');
  }
  window.addEventListener('unhandledrejection', function (event) {
    if (served) showProblem('The demo could not start: ' + event.reason);
  });

  window.Module = {
    terminal: terminal,
    takeEarlyInput: function () {
      earlyInput.dispose();
      return early;
    },
    onEnded: function (ended) {
      hint.textContent = ended ? hints.ended : hints.running;
    },
    onAbort: function (what) {
      if (served) showProblem('The demo stopped: ' + what);
    },
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
  };
})();
