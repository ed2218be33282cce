// The page around the demo: an xterm.js terminal of 80 columns in the PC's
// colours, the on-screen keys and the hint that follow what the program is
// doing, and the program's start; the terminal is handed to the program as
// Module.terminal.  Its parts: the rows the screen shows (rows.js), the
// terminal scaled into the screen's box (fit.js), the cursor (cursor.js),
// the keyboard around the screen (keyboard.js), what screen readers are
// told (reader.js) and the link to the bars (link.js).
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

  // The terminal keeps one font size; the page scales it (fit.js).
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
  var reader = window.SortdemoReader(document.getElementById('reader'));
  var cursor = window.SortdemoCursor(terminal, holder);
  var link = window.SortdemoLink(document.getElementById('share'));
  var keyboard = window.SortdemoKeyboard(terminal, {
    demo: demo, screen: screen, controls: controls, keys: keys, about: document.getElementById('about'),
  });
  // The rows the screen shows (rows.js): the program draws its screen for
  // them at its next drawing and gives the terminal as many then (see
  // web_console.js); until it runs the terminal takes them at once.
  var shownRows = terminal.rows;
  function showRows(count) {
    shownRows = count;
    var host = window.Module && window.Module.webHost;
    if (window.Module) window.Module.shownRows = count;
    if (host) host.redraw();
    else terminal.resize(terminal.cols, count);
  }
  var fit = window.SortdemoFit(terminal, {
    screen: screen, holder: holder, cursor: cursor,
    rows: window.SortdemoRows(document.getElementById('rows-switch'), showRows),
  });
  fit.rows();
  // The text box that takes the terminal's keys, once it is open (see
  // openTerminal).
  var input = null;

  // Opens the terminal in its box and gives it the keyboard; the first fit
  // comes before anything is drawn.
  function openTerminal() {
    terminal.open(holder);
    input = terminal.textarea;
    input.setAttribute('aria-describedby', note.id);
    fit.opened();
    cursor.opened();
    terminal.focus();
  }

  // Keys typed before the program has started wait here for it.
  var early = [];
  var earlyInput = terminal.onData(function (text) { early.push(text); });

  // The on-screen keys type into the terminal as the keyboard does, once
  // the program runs.
  function setKeysLive(live) {
    keys.querySelectorAll('button').forEach(function (button) {
      button.setAttribute('aria-disabled', live ? 'false' : 'true');
    });
  }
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
  // What a prompt is to say before the screen's words: new bars drawn,
  // which the menu's words do not show.
  var news = '';
  var barsThisRun = 0;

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
      if (state === 'running') reader.say(['The sort is running. Esc stops it.']);
      // A key that had the keyboard's focus and is no longer shown (a
      // sort's key once the sort is over) hands it to the first one shown.
      var active = document.activeElement;
      if (active && keys.contains(active) && !active.getClientRects().length) {
        var key = keyboard.firstKey();
        if (key) key.focus();
      }
    }
    // The text box is named for what the prompt asks.
    var name = prompt || (state === 'running' ? 'The sort is running; Esc stops it'
      : state === 'paused' ? 'The sort is paused; Space goes on' : 'The demo');
    if (input && input.getAttribute('aria-label') !== name) input.setAttribute('aria-label', name);
    cursor.allow(state !== 'loading');
  }

  function screenLines() {
    var buffer = terminal.buffer.active;
    var lines = [];
    for (var y = 0; y < terminal.rows; ++y) {
      var line = buffer.getLine(buffer.viewportY + y);
      lines.push(line ? line.translateToString(true) : '');
    }
    return lines;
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
    // The program started again: its first menu is read whole.
    if (state === 'ended' && next !== 'ended') reader.forget();
    setState(next, reader.readable(prompt.slice(0, buffer.cursorX)));
    // Read out again when the prompt or the rest of the screen changes, or
    // there is news, not for the echo of each key typed at the same prompt.
    var rest = lines.filter(function (_, y) { return y !== row; }).join('\n');
    if (changed || rest !== readScreen || news) {
      readScreen = rest;
      reader.prompt(lines, row, buffer.cursorX, news);
      news = '';
    } else {
      reader.hear(lines, row, buffer.cursorX);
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
    reader.say([text]);
    var indent = '       ';
    terminal.write('\x1b[2J\x1b[H' + wrap(text, terminal.cols - 2 * indent.length).map(function (line) {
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

  window.Module = {
    terminal: terminal,
    shownRows: shownRows,
    pageBars: link.asked,
    onBars: function (seed, set) {
      link.drawn(seed, set);
      if (barsThisRun++) news = 'New bars are drawn.';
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
      if (!isEnded) barsThisRun = 0;
    },
    onPaused: function (isPaused) {
      setState(isPaused ? 'paused' : 'running');
    },
    // A sort's progress is said now and then, and only while it runs.
    onAnnounce: function (words, progress) {
      if (!progress || state === 'running') reader.program(words, progress);
    },
    onAbort: function (what) {
      if (served) showProblem('The demo stopped: ' + what);
    },
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
  };
})();
