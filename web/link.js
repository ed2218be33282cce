// The link to the bars on the screen, under the keys: the bars the page's
// address asks for, ?seed=N (0 to 4294967295) as --seed N, and &set=K
// (1 to 100000) for the Kth set of it, as 9 draws them; an address that
// asks wrongly gets random bars, and the link's line says why.  Once the
// program has drawn bars, the link is the address of those.
'use strict';

// The page's parts share this one name; page.js calls it once, with the
// link's line (#share, which holds #bars-link and #share-note).
window.SortdemoLink = function (line) {
  var link = line.querySelector('#bars-link');
  var note = line.querySelector('#share-note');

  function asked() {
    var params = new URLSearchParams(location.search);
    var seed = params.get('seed');
    var set = params.get('set');
    if (seed === null) return undefined;
    if (!/^\d{1,10}$/.test(seed) || +seed > 4294967295) {
      note.textContent = 'The address\'s seed is not a whole number from 0 to 4294967295: these bars are random.';
      return undefined;
    }
    if (set !== null && (!/^\d{1,6}$/.test(set) || +set < 1 || +set > 100000)) {
      note.textContent = 'The address\'s set is not a whole number from 1 to 100000: these are its seed\'s first bars.';
      set = null;
    }
    return {seed: +seed, set: set === null ? 1 : +set};
  }

  return {
    // What the address asks for: a seed and a set, or nothing.
    asked: asked(),
    // The program drew the `set`th set of bars of `seed`.
    drawn: function (seed, set) {
      var url = new URL(location.href);
      url.search = '?seed=' + seed + (set > 1 ? '&set=' + set : '');
      url.hash = '';
      link.href = url.href;
      line.classList.add('ready');
    },
  };
};
