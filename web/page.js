// The page around the demo: an 80x50 xterm.js terminal in the PC's colours,
// scaled to the largest 4:3 box the view leaves free, the on-screen keys,
// the hint and the screen readers' text that follow what the program is
// doing; the terminal is handed to the program as Module.terminal.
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

  // The terminal keeps one font size; the page scales it (see fit).
  var terminal = new Terminal({
    cols: 80,
    rows: 50,
    scrollback: 0,
    theme: theme,
    fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace',
    fontSize: 16,
    lineHeight: 1,
    letterSpacing: 0,
    cursorStyle: 'underline',
    cursorBlink: true,
  });
  var demo = document.getElementById('demo');
  var title = document.querySelector('h1');
  var stage = document.getElementById('stage');
  var screen = document.getElementById('screen');
  var holder = document.getElementById('terminal');
  var controls = document.getElementById('controls');
  var keys = document.getElementById('keys');
  var escape = document.getElementById('escape');
  var pause = document.getElementById('pause');
  var hint = document.getElementById('hint');
  var reader = document.getElementById('reader');
  var about = document.getElementById('about');
  terminal.open(holder);
  var rows = holder.querySelector('.xterm-screen');

  // The PC showed its 80x50 text screen on a 4:3 monitor.  The terminal is
  // drawn at its own size and scaled to the largest 4:3 box that the view
  // leaves free, on a computer's screen each row a whole number of device
  // pixels so that the lines through rows stay sharp.  A fit reads the
  // layout once and writes three styles: nothing in it grows with the
  // screen, so a resize costs little.
  var shown = {side: null, width: '', height: '', transform: ''};
  function px(style, name) { return parseFloat(style[name]) || 0; }
  function fit() {
    var began = performance.now();
    var view = window.visualViewport;
    // The visual viewport leaves out a soft keyboard where the layout
    // viewport does not; its scale undoes a pinch zoom.
    var viewHeight = view ? view.height * view.scale : window.innerHeight;
    var viewWidth = document.documentElement.clientWidth;
    var side = viewWidth > viewHeight && viewHeight < 560;
    if (side !== shown.side) {
      demo.classList.toggle('side', side);
      shown.side = side;
    }
    var page = getComputedStyle(demo);
    var box = getComputedStyle(screen);
    var frame = px(box, 'paddingLeft') + px(box, 'borderLeftWidth');
    var width = viewWidth - px(page, 'paddingLeft') - px(page, 'paddingRight') - 2 * frame;
    var height = viewHeight - px(page, 'paddingTop') - px(page, 'paddingBottom') - 2 * frame;
    if (side) {
      width -= controls.offsetWidth + px(page, 'columnGap');
    } else {
      height -= title.offsetHeight + controls.offsetHeight + 2 * px(page, 'rowGap');
    }
    var dpr = window.devicePixelRatio || 1;
    var rowHeight = Math.max(1, Math.min(height, width * 3 / 4) / 50);
    // Rows big enough to read from afar give up less than a device pixel
    // each to start on one; on a phone's small screen every pixel counts.
    if (rowHeight >= 8) rowHeight = Math.floor(rowHeight * dpr) / dpr;
    var screenHeight = 50 * rowHeight;
    var screenWidth = screenHeight * 4 / 3;
    var outerWidth = (screenWidth + 2 * frame) + 'px';
    var outerHeight = (screenHeight + 2 * frame) + 'px';
    var transform = 'scale(' + screenWidth / rows.offsetWidth + ', ' + screenHeight / rows.offsetHeight + ')';
    if (outerWidth !== shown.width || outerHeight !== shown.height) {
      screen.style.width = stage.style.width = shown.width = outerWidth;
      screen.style.height = stage.style.height = shown.height = outerHeight;
    }
    if (transform !== shown.transform) holder.style.transform = shown.transform = transform;
    // Each fit's length, for the tests and the benchmark; older browsers
    // take no times here.
    try {
      performance.measure('sortdemo fit', {start: began, end: performance.now()});
    } catch (e) {
      // not measured
    }
  }

  // One fit a frame at most, for a change of the view, of the terminal's
  // own size (a new device pixel ratio) or of what is around the screen.
  var fitPending = false;
  function fitSoon() {
    if (fitPending) return;
    fitPending = true;
    requestAnimationFrame(function () {
      fitPending = false;
      fit();
    });
  }
  fit();
  window.addEventListener('resize', fitSoon);
  if (window.visualViewport) window.visualViewport.addEventListener('resize', fitSoon);
  if (window.ResizeObserver) {
    var observer = new ResizeObserver(fitSoon);
    [rows, title, controls].forEach(function (el) { observer.observe(el); });
  }

  // Keys typed before the program has started wait here for it.
  var early = [];
  var earlyInput = terminal.onData(function (text) { early.push(text); });

  // The on-screen keys type into the terminal as the keyboard does.
  keys.addEventListener('click', function (event) {
    var button = event.target.closest('button[data-key]');
    if (button) terminal.input(button.getAttribute('data-key'));
  });

  terminal.focus();
  // A click or tap beside the screen (on a key, say) leaves the keyboard's
  // focus in the terminal; the text about the demo can still be selected.
  document.addEventListener('mousedown', function (event) {
    if (!screen.contains(event.target) && !about.contains(event.target)) event.preventDefault();
  });

  // What the program is doing, from the way it waits: a pause is part of a
  // sort; a wait for a key is at the prompt on the cursor's row (the fixed
  // texts of the program's screens), or at the end.
  var hints = {
    loading: 'The demo is loading.',
    menu: 'Type a menu number and press Enter: 1 or 2 sorts the bars, 8 sound, 9 new bars, 10 delay, 0 ends.',
    delay: 'Type the pause after each drawn row, in milliseconds, and press Enter.',
    sound: 'Y and Enter turns the tones on, N and Enter turns them off.',
    running: 'Esc stops the sort.',
    paused: 'Paused: Step and Back move one exchange at a time, Go on carries on, Stop ends the sort.',
    done: 'The bars are sorted. Enter goes back to the menu.',
    ended: 'The demo has ended. Press Enter to start it again.',
  };
  var escapes = {
    running: ['Stop', 'Esc: stop the sort'],
    paused: ['Stop', 'Esc: stop the sort'],
    ended: ['Esc', 'Esc'],
    loading: ['Esc', 'Esc'],
  };
  var state = 'loading';
  var ended = false;
  var waits = 0;
  var readScreen = '';

  function setState(next) {
    if (next === state) return;
    state = next;
    demo.setAttribute('data-state', state);
    hint.textContent = hints[state];
    var esc = escapes[state] || ['Clear', 'Esc: clear the line'];
    escape.textContent = esc[0];
    escape.setAttribute('aria-label', esc[1]);
    // Paused, the program says itself what the screen shows.
    var paused = state === 'paused';
    pause.textContent = paused ? 'Go on' : 'Pause';
    pause.setAttribute('aria-label', paused ? 'Go on with the sort' : 'Pause the sort');
    if (state === 'running') say(['The sort is running. Esc stops it.']);
  }

  // The screen's text for screen readers: its rows without the bars, the
  // frame of the title box or blanks.
  function say(lines) {
    reader.textContent = '';
    lines.forEach(function (line) {
      var p = document.createElement('p');
      p.textContent = line;
      reader.appendChild(p);
    });
  }
  var frameGlyphs = /[\u2550-\u256c\u2591]+/g;
  function screenLines() {
    var buffer = terminal.buffer.active;
    var lines = [];
    for (var y = 0; y < 50; ++y) {
      var line = buffer.getLine(buffer.viewportY + y);
      lines.push(line ? line.translateToString(true) : '');
    }
    return lines;
  }
  function readable(line) {
    if (/^\u263b+ *$/.test(line)) return '';
    return line.replace(frameGlyphs, ' ').replace(/ +/g, ' ').trim();
  }

  function atKeyWait() {
    var lines = screenLines();
    var row = terminal.buffer.active.cursorY;
    var prompt = lines[row] || '';
    var next = 'menu';
    if (ended) next = 'ended';
    else if (prompt.indexOf('Sort Completed.') >= 0) next = 'done';
    else if (prompt.indexOf('(Y/N)') >= 0) next = 'sound';
    else if (prompt.indexOf('Enter Delay') >= 0) next = 'delay';
    var changed = next !== state;
    setState(next);
    // Read out again when the prompt or the rest of the screen changes, not
    // for the echo of each key typed at the same prompt.
    var rest = lines.filter(function (_, y) { return y !== row; }).join('\n');
    if (changed || rest !== readScreen) {
      readScreen = rest;
      say(lines.map(readable).filter(Boolean));
    }
  }

  // What went wrong, if the program cannot start or stops: in the hint, and
  // on the screen in words that each stay on one row.
  function wrap(text, width) {
    var out = [];
    var line = '';
    text.split(' ').forEach(function (word) {
      if (line && line.length + 1 + word.length > width) {
        out.push(line);
        line = word;
      } else {
        line = line ? line + ' ' + word : word;
      }
    });
    if (line) out.push(line);
    return out;
  }
  function showProblem(text) {
    hint.textContent = text;
    say([text]);
    var indent = '       ';
    terminal.write('\x1b[2J\x1b[H' + wrap(text, 80 - 2 * indent.length).map(function (line) {
      return indent + line;
    }).join('\r\n'));
  }
  // Some browsers load the program from a file beside the page, others only
  // over HTTP; those do not tell a page opened as a file why the program
  // did not start, so it tries for itself.
  var served = location.protocol !== 'file:';
  var fileProblem = 'The demo runs only from a web server: serve this folder (make serve-web does) and open it there.';
  if (!served) {
    fetch('sortdemo.wasm').catch(function () { showProblem(fileProblem); });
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
    onWait: function (kind) {
      var wait = ++waits;
      // A paused sort's step pauses for its tone, and stays paused.
      if (kind === 'pause') {
        if (!ended && state !== 'paused') setState('running');
        return;
      }
      if (kind === 'paused') {
        setState('paused');
        return;
      }
      // The terminal takes in what was written before the wait first.
      terminal.write('', function () {
        if (wait === waits) atKeyWait();
      });
    },
    onEnded: function (isEnded) {
      ended = isEnded;
    },
    onPaused: function (isPaused) {
      setState(isPaused ? 'paused' : 'running');
    },
    onAnnounce: function (words) {
      say([words]);
    },
    onAbort: function (what) {
      if (served) showProblem('The demo stopped: ' + what);
    },
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
  };
})();
