// The page around the demo: an 80x50 xterm.js terminal in the PC's colours,
// scaled into the 4:3 box that page.css keeps for it, the cursor, the
// on-screen keys, the hint and the screen readers' text that follow what the
// program is doing, the keyboard's way out of the screen, and the program's
// start; the terminal is handed to the program as Module.terminal.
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
  // The terminal's own cursor is never seen: the page draws the PC's.
  var theme = {background: '#000000', foreground: pcColours[7], cursor: '#00000000'};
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
    cursorBlink: false,
    cursorInactiveStyle: 'none',
  });
  var demo = document.getElementById('demo');
  var screen = document.getElementById('screen');
  var holder = document.getElementById('terminal');
  var controls = document.getElementById('controls');
  var keys = document.getElementById('keys');
  var escape = document.getElementById('escape');
  var pause = document.getElementById('pause');
  var hint = document.getElementById('hint');
  var note = document.getElementById('keyboard-note');
  var reader = document.getElementById('reader');
  var about = document.getElementById('about');
  // The terminal's screen and the text box that takes its keys, once it is
  // open (see openTerminal).
  var rows = null;
  var input = null;

  // The PC showed its 80x50 text screen on a 4:3 monitor.  The terminal is
  // drawn at its own size and scaled into the box page.css keeps, on a
  // computer's screen each row a whole number of device pixels so that the
  // lines through rows stay sharp.  A fit reads the sizes of the box and of
  // the terminal and writes one style.
  var shownTransform = '';
  var cell = {width: 0, height: 0};  // a cell of the terminal at its own size
  function fit() {
    var began = performance.now();
    var width = screen.clientWidth - 6;
    var height = screen.clientHeight - 6;
    var dpr = window.devicePixelRatio || 1;
    var rowHeight = Math.max(1, Math.min(height, width * 3 / 4) / 50);
    // Rows big enough to read from afar give up less than a device pixel
    // each to start on one; on a phone's small screen every pixel counts.
    if (rowHeight >= 8) rowHeight = Math.floor(rowHeight * dpr) / dpr;
    var screenHeight = 50 * rowHeight;
    var screenWidth = screenHeight * 4 / 3;
    var left = Math.round((width - screenWidth) / 2 * dpr) / dpr;
    cell = {width: rows.offsetWidth / 80, height: rows.offsetHeight / 50};
    var transform = 'translate(' + left + 'px, 0) scale(' + screenWidth / (80 * cell.width) + ', ' +
      screenHeight / (50 * cell.height) + ')';
    placeCursor();
    if (transform !== shownTransform) holder.style.transform = shownTransform = transform;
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

  // The cursor: shown when the program shows it (at a key wait), at the
  // terminal's cursor, as the PC's underline, two scan lines of eight.
  // While the screen has the keyboard's focus it blinks as the PC's did, on
  // for 8 frames and off for 8 at 70 frames a second, from each key for 21
  // blinks (some 5 s), then stays on, so that a page at rest does nothing.
  // The blink changes only the opacity, which the browser's compositor
  // animates alone.  It does not blink for those who ask for less motion.
  var BlinkFrames = [{opacity: 1}, {opacity: 0}];
  var BlinkTiming = {duration: 16 / 70 * 1000, iterations: 21, easing: 'steps(2, jump-none)'};
  var lessMotion = window.matchMedia ? window.matchMedia('(prefers-reduced-motion: reduce)') : {matches: false};
  var cursor = document.createElement('div');
  cursor.id = 'cursor';
  holder.appendChild(cursor);
  var cursorOn = false;       // as the program last set it
  var cursorShown = false;    // as the page shows it
  var cursorPlace = '';
  var cursorSize = '';
  var blink = null;
  function placeCursor() {
    var show = cursorOn && demo.getAttribute('data-state') !== 'loading';
    if (show !== cursorShown) {
      cursorShown = show;
      cursor.classList.toggle('shown', show);
      blinkAgain();
    }
    if (!show) return;
    var size = cell.width + 'px ' + cell.height / 4 + 'px';
    if (size !== cursorSize) {
      cursor.style.width = cell.width + 'px';
      cursor.style.height = cell.height / 4 + 'px';
      cursorSize = size;
    }
    var buffer = terminal.buffer.active;
    var place = 'translate(' + buffer.cursorX * cell.width + 'px, ' + (buffer.cursorY + 0.75) * cell.height + 'px)';
    if (place !== cursorPlace) cursor.style.transform = cursorPlace = place;
  }
  // Only a cursor that shows blinks: the browser runs an animation it
  // starts on one that does not on its main thread.
  function blinkAgain() {
    if (!cursorShown || document.activeElement !== input || lessMotion.matches || !cursor.animate) {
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
        cursorOn = mode[1];
        placeCursor();
      }
      return false;
    });
  });
  terminal.onCursorMove(function () { if (cursorOn) placeCursor(); });

  // Opens the terminal in its box and gives it the keyboard; the first fit
  // comes before anything is drawn.
  function openTerminal() {
    terminal.open(holder);
    rows = holder.querySelector('.xterm-screen');
    input = terminal.textarea;
    input.setAttribute('aria-describedby', note.id);
    fit();
    if (window.ResizeObserver) {
      var observer = new ResizeObserver(fitSoon);
      [rows, screen].forEach(function (el) { observer.observe(el); });
    } else {
      window.addEventListener('resize', fitSoon);
    }
    input.addEventListener('focus', blinkAgain);
    input.addEventListener('blur', blinkAgain);
    terminal.focus();
  }

  // Keys typed before the program has started wait here for it.
  var early = [];
  var earlyInput = terminal.onData(function (text) { early.push(text); });
  terminal.onData(blinkAgain);

  // The on-screen keys type into the terminal as the keyboard does, once
  // the program runs.
  function setKeysLive(live) {
    controls.querySelectorAll('button').forEach(function (button) {
      button.setAttribute('aria-disabled', live ? 'false' : 'true');
    });
  }
  keys.addEventListener('click', function (event) {
    var button = event.target.closest('button[data-key]');
    if (button && button.getAttribute('aria-disabled') !== 'true') terminal.input(button.getAttribute('data-key'));
  });

  // Tab is a key of the program's; Shift+Tab, or Tab right after Esc (as in
  // editors that keep Tab), takes the keyboard on to the first key under
  // the screen that can be seen, from where Tab and Shift+Tab go on as
  // anywhere else.
  var EscapeThenTabMs = 2000;
  var escapeAt = -Infinity;
  function firstKey() {
    var buttons = controls.querySelectorAll('button');
    for (var i = 0; i < buttons.length; ++i) {
      if (buttons[i].getClientRects().length && getComputedStyle(buttons[i]).visibility === 'visible') return buttons[i];
    }
    return null;
  }
  terminal.attachCustomKeyEventHandler(function (event) {
    if (event.type !== 'keydown' || /^(Shift|Control|Alt|Meta)$/.test(event.key)) return true;
    demo.classList.add('keyboard');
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
    if (!screen.contains(event.target) && !about.contains(event.target)) event.preventDefault();
  });

  // What the program is doing, from the way it waits: a pause or a turn to
  // draw is part of a sort; a wait for a key is at the prompt on the
  // cursor's row (the fixed texts of the program's screens), or at the end.
  var escapes = {
    running: ['Stop', 'Stop the sort (Esc)'],
    paused: ['Stop', 'Stop the sort (Esc)'],
    ended: ['Esc', 'Esc'],
    loading: ['Esc', 'Esc'],
    problem: ['Esc', 'Esc'],
  };
  var state = 'loading';
  var ended = false;
  var waits = 0;
  var readScreen = '';

  function showHint(name) {
    hint.querySelectorAll('p').forEach(function (p) {
      p.classList.toggle('shown', p.getAttribute('data-hint').split(' ').indexOf(name) >= 0);
    });
  }
  function setState(next, prompt) {
    if (next !== state) {
      state = next;
      demo.setAttribute('data-state', state);
      showHint(state);
      var esc = escapes[state] || ['Clear', 'Clear the line (Esc)'];
      escape.textContent = esc[0];
      escape.setAttribute('aria-label', esc[1]);
      // Paused, the program says itself what the screen shows.
      var paused = state === 'paused';
      pause.textContent = paused ? 'Go on' : 'Pause';
      pause.setAttribute('aria-label', paused ? 'Go on with the sort (Space)' : 'Pause the sort (Space)');
      if (state === 'running') say(['The sort is running. Esc stops it.']);
      // A key that had the keyboard's focus and is no longer shown (a
      // sort's key once the sort is over) hands it to the first one shown.
      var active = document.activeElement;
      if (active && keys.contains(active) && !active.getClientRects().length) {
        var key = firstKey();
        if (key) key.focus();
      }
    }
    // The text box is named for what the prompt asks.
    var name = prompt || (state === 'running' ? 'The sort is running; Esc stops it'
      : state === 'paused' ? 'The sort is paused; Space goes on' : 'The demo');
    if (input && input.getAttribute('aria-label') !== name) input.setAttribute('aria-label', name);
    placeCursor();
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
    var buffer = terminal.buffer.active;
    var row = buffer.cursorY;
    var prompt = lines[row] || '';
    var next = 'menu';
    if (ended) next = 'ended';
    else if (prompt.indexOf('Sort Completed.') >= 0) next = 'done';
    else if (prompt.indexOf('(Y/N)') >= 0) next = 'sound';
    else if (prompt.indexOf('Enter Delay') >= 0) next = 'delay';
    var changed = next !== state;
    setState(next, readable(prompt.slice(0, buffer.cursorX)));
    // Read out again when the prompt or the rest of the screen changes, not
    // for the echo of each key typed at the same prompt.
    var rest = lines.filter(function (_, y) { return y !== row; }).join('\n');
    if (changed || rest !== readScreen) {
      readScreen = rest;
      say(lines.map(readable).filter(Boolean));
    }
  }

  // What went wrong, if the program cannot start or stops: in the hint, and
  // on the screen in words that each stay on one row; the keys go dead.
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
    setKeysLive(false);
    hint.querySelector('[data-hint="problem"]').textContent = text;
    setState('problem', text);
    say([text]);
    var indent = '       ';
    terminal.write('\x1b[2J\x1b[H' + wrap(text, 80 - 2 * indent.length).map(function (line) {
      return indent + line;
    }).join('\r\n'));
  }

  // The program's files, at the addresses the build gave them.
  var siteFiles = JSON.parse(document.getElementById('site-files').textContent);
  function address(name) { return siteFiles[name] || name; }
  function startProgram() {
    var script = document.createElement('script');
    script.src = address('sortdemo.js');
    document.body.appendChild(script);
  }
  // Opened as a file, some browsers load the program from the file beside
  // the page and others do not: the page tries as the program would, and
  // starts it with what it read, or says why it cannot.
  var served = /^https?:$/.test(location.protocol);
  function startFromFile() {
    var request = new XMLHttpRequest();
    request.open('GET', address('sortdemo.wasm'));
    request.responseType = 'arraybuffer';
    request.onload = function () {
      if (request.response && request.response.byteLength) {
        window.Module.wasmBinary = request.response;
        startProgram();
      } else {
        request.onerror();
      }
    };
    request.onerror = function () {
      showProblem('The demo cannot start from a file opened on its own. ' +
                  'Open this page from a web server instead; any static file server will do.');
    };
    request.send();
  }
  // The terminal opens in a task of its own and the program starts in the
  // next, so that neither holds the browser long: it may draw and take
  // input between them.
  setTimeout(function () {
    openTerminal();
    if (served) setTimeout(startProgram, 0);
    else startFromFile();
  }, 0);
  window.addEventListener('unhandledrejection', function (event) {
    if (served) showProblem('The demo could not start: ' + event.reason);
  });

  // Once the page has loaded, a service worker keeps its files for a visit
  // with no network.  A browser that refuses it (a private window, say)
  // loads the page from the network as before.
  if (served && navigator.serviceWorker) {
    window.addEventListener('load', function () {
      navigator.serviceWorker.register('sw.js').catch(function () {});
    });
  }

  // The bars the address asks for: ?seed=N (0 to 4294967295), as --seed N,
  // and &set=K (1 to 100000) for the Kth set of it, as 9 draws them.  An
  // address that asks wrongly gets random bars and says why.
  var share = document.getElementById('share');
  var barsLink = document.getElementById('bars-link');
  var shareNote = document.getElementById('share-note');
  function pageBars() {
    var params = new URLSearchParams(location.search);
    var seed = params.get('seed');
    var set = params.get('set');
    if (seed === null) return undefined;
    if (!/^\d{1,10}$/.test(seed) || +seed > 4294967295) {
      shareNote.textContent = 'The address\'s seed is not a whole number from 0 to 4294967295: these bars are random.';
      return undefined;
    }
    if (set !== null && (!/^\d{1,6}$/.test(set) || +set < 1 || +set > 100000)) {
      shareNote.textContent = 'The address\'s set is not a whole number from 1 to 100000: these are its seed\'s first bars.';
      set = null;
    }
    return {seed: +seed, set: set === null ? 1 : +set};
  }

  window.Module = {
    terminal: terminal,
    pageBars: pageBars(),
    onBars: function (seed, set) {
      var url = new URL(location.href);
      url.search = '?seed=' + seed + (set > 1 ? '&set=' + set : '');
      url.hash = '';
      barsLink.href = url.href;
      share.classList.add('ready');
    },
    locateFile: address,
    takeEarlyInput: function () {
      earlyInput.dispose();
      return early;
    },
    onWait: function (kind) {
      var wait = ++waits;
      if (state === 'loading') setKeysLive(true);
      if (kind === 'paused') {
        setState('paused');
        return;
      }
      // A paused sort's step pauses for its tone, and stays paused.
      // Every frame and pause of a sort comes here: only the first changes
      // the state.
      if (kind !== 'key') {
        if (!ended && state !== 'paused' && state !== 'running') setState('running');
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
