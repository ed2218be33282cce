// The web console's page side, as an Emscripten JS library: the terminal
// that shows the screen and takes the keys, the square-wave tone, the clock
// and the random source.  The page creates the xterm.js terminal and hands
// it over as Module.terminal before the program starts.
//
// Three imports wait, sortdemo_web_wait_input, sortdemo_web_sleep_until and
// sortdemo_web_wait_visible: through Asyncify they put the program's stack
// aside, return to the browser, and carry on from the same place when the
// wait is over.  Each wait for a key or the time is told to Module.onWait,
// if the page set it: ('key') when the program waits for a key, ('paused')
// when a sort paused by its user waits for the keys that control it,
// ('pause', deadline) when it pauses until `deadline` on the page's clock,
// ('frame', deadline) when it gives the browser a turn to draw; it does the
// last two only while a sort runs.  Module.onAnnounce, if set, is handed
// words for the screen readers, and whether they are a running sort's
// progress (which comes at every exchange) rather than words to say at
// once; Module.onPaused is told when a sort is paused by its user and when
// it goes on.

mergeInto(LibraryManager.library, {
  $WebHost: {
    attached: false,
    input: [],          // bytes typed and not yet taken, UTF-8
    wake: null,         // ends the wait in progress when a key is typed
    sleeping: null,     // ends the sleep in progress
    shown: null,        // ends the wait for the page to show
    hiddenSince: -1,    // when the page was hidden, -1 while it shows
    encoder: null,
    audio: null,        // the AudioContext, made when sound is turned on
    tone: null,         // the sounding tone: oscillator, gain and start time
    tonesStarted: 0,    // every tone started, for tests

    // Hooks the terminal's input, once, and takes what was typed before;
    // the page reaches this object as Module.webHost.
    attach: function() {
      if (WebHost.attached) return;
      WebHost.attached = true;
      WebHost.encoder = new TextEncoder();
      Module['webHost'] = WebHost;
      if (document.hidden) WebHost.hiddenSince = performance.now();
      document.addEventListener('visibilitychange', WebHost.visibilityChanged);
      var early = Module['takeEarlyInput'] ? Module['takeEarlyInput']() : [];
      Module['terminal'].onData(WebHost.typed);
      early.forEach(WebHost.typed);
    },

    typed: function(text) {
      // A browser may hold a context made outside a key's handling until
      // the next one.
      if (WebHost.audio && WebHost.audio.state === 'suspended') WebHost.audio.resume();
      var bytes = WebHost.encoder.encode(text);
      for (var i = 0; i < bytes.length; ++i) WebHost.input.push(bytes[i]);
      if (WebHost.wake) {
        var wake = WebHost.wake;
        WebHost.wake = null;
        // Not inside the terminal's own handler.
        setTimeout(wake, 0);
      }
    },

    // A page hidden during a sleep ends it at once (a hidden page's timers
    // are slowed to one a second), so that the program can hold; a page
    // shown again lets a held program go on.
    visibilityChanged: function() {
      if (document.hidden) {
        WebHost.hiddenSince = performance.now();
        if (WebHost.sleeping) queueMicrotask(WebHost.sleeping);
      } else {
        WebHost.hiddenSince = -1;
        var shown = WebHost.shown;
        WebHost.shown = null;
        if (shown) setTimeout(shown, 0);
      }
    },

    // Ends the wait in progress, if any, without a key, so that the program
    // draws its screen again: the page calls this once it has changed
    // Module.shownRows.
    redraw: function() {
      var wake = WebHost.wake;
      WebHost.wake = null;
      if (wake) setTimeout(wake, 0);
    },

    // Browsers let a page make sound only once the user has done something
    // with it; sound is turned on by keys, so that is so by then.
    startAudio: function() {
      if (WebHost.audio) return;
      var Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      try {
        WebHost.audio = new Context();
        if (WebHost.audio.state === 'suspended') WebHost.audio.resume();
      } catch (e) {
        WebHost.audio = null;
      }
    },

    // Each tone ramps up and down over 2 ms, to a quarter of full scale.
    rampSeconds: 0.002,
    level: 0.25,

    // Called as a wait begins (not again as the program resumes).
    waiting: function(kind, deadline) {
      if (Module['onWait']) Module['onWait'](kind, deadline);
    },

    toneOn: function(hz) {
      WebHost.toneOff();
      var ctx = WebHost.audio;
      if (!ctx || hz <= 0) return;
      var t = ctx.currentTime;
      var oscillator = ctx.createOscillator();
      oscillator.type = 'square';
      oscillator.frequency.setValueAtTime(Math.min(hz, ctx.sampleRate / 2), t);
      var gain = ctx.createGain();
      gain.gain.setValueAtTime(0, t);
      gain.gain.linearRampToValueAtTime(WebHost.level, t + WebHost.rampSeconds);
      oscillator.connect(gain);
      gain.connect(ctx.destination);
      oscillator.start(t);
      WebHost.tone = {oscillator: oscillator, gain: gain, start: t};
      ++WebHost.tonesStarted;
    },

    toneOff: function() {
      var tone = WebHost.tone;
      if (!tone) return;
      WebHost.tone = null;
      // The ramp down starts once the ramp up is over.
      var t = Math.max(WebHost.audio.currentTime, tone.start + WebHost.rampSeconds);
      tone.gain.gain.setValueAtTime(WebHost.level, t);
      tone.gain.gain.linearRampToValueAtTime(0, t + WebHost.rampSeconds);
      tone.oscillator.stop(t + WebHost.rampSeconds);
      tone.oscillator.onended = function() {
        tone.oscillator.disconnect();
        tone.gain.disconnect();
      };
    },
  },

  sortdemo_web_write__deps: ['$WebHost'],
  sortdemo_web_write: function(data, size) {
    WebHost.attach();
    // The terminal parses later, so it gets its own copy of the bytes.
    Module['terminal'].write(HEAPU8.slice(data, data + size));
  },

  sortdemo_web_take_input__deps: ['$WebHost'],
  sortdemo_web_take_input: function(buffer, capacity) {
    WebHost.attach();
    var count = Math.min(capacity, WebHost.input.length);
    for (var i = 0; i < count; ++i) HEAPU8[buffer + i] = WebHost.input[i];
    WebHost.input.splice(0, count);
    return count;
  },

  sortdemo_web_wait_input__deps: ['$WebHost'],
  sortdemo_web_wait_input: function(paused) {
    WebHost.attach();
    return Asyncify.handleSleep(function(wakeUp) {
      WebHost.waiting(paused ? 'paused' : 'key');
      if (WebHost.input.length > 0) wakeUp();
      else WebHost.wake = wakeUp;
    });
  },

  // The timer, a key or the page being hidden, whichever comes first, ends
  // the sleep, once.  A hidden page does not sleep: the program holds.
  sortdemo_web_sleep_until__deps: ['$WebHost'],
  sortdemo_web_sleep_until: function(deadline, pause) {
    WebHost.attach();
    return Asyncify.handleSleep(function(wakeUp) {
      if (document.hidden) {
        wakeUp();
        return;
      }
      WebHost.waiting(pause ? 'pause' : 'frame', deadline);
      var timer;
      var done = false;
      var finish = function() {
        if (done) return;
        done = true;
        if (WebHost.wake === finish) WebHost.wake = null;
        if (WebHost.sleeping === finish) WebHost.sleeping = null;
        clearTimeout(timer);
        wakeUp();
      };
      timer = setTimeout(finish, Math.max(0, Math.ceil(deadline - performance.now())));
      WebHost.wake = finish;
      WebHost.sleeping = finish;
    });
  },

  sortdemo_web_hidden_since__deps: ['$WebHost'],
  sortdemo_web_hidden_since: function() {
    return WebHost.hiddenSince;
  },

  sortdemo_web_wait_visible__deps: ['$WebHost'],
  sortdemo_web_wait_visible: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      if (!document.hidden) wakeUp();
      else WebHost.shown = wakeUp;
    });
  },

  sortdemo_web_now_ms: function() {
    return performance.now();
  },

  sortdemo_web_random_words: function(words, count) {
    var values = new Uint32Array(count);
    crypto.getRandomValues(values);
    HEAPU32.set(values, words >> 2);
  },

  // Whether the page can sound tones: the program asks when sound is turned
  // on, and the AudioContext is made then.
  sortdemo_web_has_audio__deps: ['$WebHost'],
  sortdemo_web_has_audio: function() {
    WebHost.startAudio();
    return WebHost.audio ? 1 : 0;
  },

  sortdemo_web_tone_on__deps: ['$WebHost'],
  sortdemo_web_tone_on: function(hz) {
    WebHost.toneOn(hz);
  },

  sortdemo_web_tone_off__deps: ['$WebHost'],
  sortdemo_web_tone_off: function() {
    WebHost.toneOff();
  },

  sortdemo_web_announce: function(data, size, progress) {
    if (Module['onAnnounce']) Module['onAnnounce'](UTF8ToString(data, size), progress !== 0);
  },

  sortdemo_web_paused: function(paused) {
    if (Module['onPaused']) Module['onPaused'](paused !== 0);
  },

  // The bars the page's address asks for, as the page read them
  // (Module.pageBars: a seed and a set, or nothing).
  sortdemo_web_page_seed: function() {
    var bars = Module['pageBars'];
    return bars && bars.seed !== undefined ? bars.seed : -1;
  },

  sortdemo_web_page_set: function() {
    var bars = Module['pageBars'];
    return bars && bars.set ? bars.set : 1;
  },

  sortdemo_web_bars: function(seed, set) {
    if (Module['onBars']) Module['onBars'](seed, set);
  },

  // The audio context's own clock stands still while it is suspended, so
  // the tone and its ramps go on from where they were.
  sortdemo_web_hold_sound__deps: ['$WebHost'],
  sortdemo_web_hold_sound: function(held) {
    var ctx = WebHost.audio;
    if (!ctx) return;
    if (held) ctx.suspend();
    else ctx.resume();
  },

  sortdemo_web_ended: function(ended) {
    if (Module['onEnded']) Module['onEnded'](ended !== 0);
  },

  // How many of the screen's 50 rows the page shows, 24 to 50, as
  // Module.shownRows says, if the page set it: below 50 the program draws
  // its chart at half height.  Read at every drawing, just before it; the
  // terminal takes the new number of rows then, so that it shows the
  // screen drawn for them at once, and nothing between.
  sortdemo_web_rows: function() {
    var rows = Module['shownRows'];
    rows = typeof rows === 'number' ? Math.max(24, Math.min(50, Math.round(rows))) : 50;
    var terminal = Module['terminal'];
    if (terminal.rows !== rows) terminal.resize(terminal.cols, rows);
    return rows;
  },
});
