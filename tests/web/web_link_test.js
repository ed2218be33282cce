// The same bars for a whole class: ?seed=N starts the page with the bars
// --seed N draws, &set=K with the Kth set of them, and "Link to these bars"
// gives the address of the set on the screen; an address that asks wrongly
// gets random bars and says why.
'use strict';

const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const {describe, it} = require('node:test');
const {screens, openDemo, useSiteAndBrowser} = require('./web_page.js');

const phone = {width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true};
// All 50 rows on the phone, as its visitor may choose, so that the chart
// reads one bar a row.
const wholeRows = {rows: 'whole'};

// The first two sets --seed `seed` draws, from the native build of the same
// code: [{len, colour}] each.
function nativeSets(seed) {
  const line = execFileSync(process.env.SORTDEMO_FIRST_SETS_NATIVE, [String(seed)], {encoding: 'utf8'}).trim();
  return line.slice(line.indexOf(':') + 1).split('|').map((set) => set.trim().split(' ').map((bar) => {
    const [len, colour] = bar.split('/').map(Number);
    return {len, colour};
  }));
}

// From the menu, the delay set to 5 ms a row, so that a sort is still
// running when it is paused.
async function setDelayTo5ms(demo) {
  await demo.waitForRow(16, screens.prompt);
  await demo.tap('10\r5\r');
  await demo.waitForRow(14, '       10) Set Delay Value (Setting = 5 ms)');
}

// The bars a sort starts from: the sort paused, then stepped back to its
// start, whenever the pause came, and read off the screen: with sound off
// a step back shows its counts and its chart in one frame.
async function startingBars(demo) {
  await demo.tap('1\r');
  await demo.waitForState('running');
  await demo.tapKey('pause');
  await demo.waitForState('paused');
  // The counts stay on from one sort to the next.
  const paused = await demo.waitForRow(49, 'Paused. Space go on, Right/n step, Left/b back, +/- speed, c counts, Esc stop.');
  if (!/Exchanges/.test(paused[47])) await demo.tapKey('counts');
  for (;;) {
    const rows = await demo.waitForRows((r) => /Exchanges \d+$/.test(r[47]), 'the counts');
    if (rows[47].endsWith('Exchanges 0')) break;
    await demo.tapKey('back');
    await demo.waitForRows((r) => r[47] !== rows[47], 'a step back');
  }
  const chart = await demo.pausedChart();
  if (!chart) throw new Error(`no paused chart on the screen:\n${(await demo.rows()).join('\n')}`);
  await demo.tap('\x1b');
  await demo.waitForRow(16, screens.prompt);
  return chart.bars;
}

function link(demo) {
  return demo.page.evaluate(() => {
    const share = document.getElementById('share');
    return {
      href: document.getElementById('bars-link').href,
      shown: getComputedStyle(document.getElementById('bars-link')).visibility === 'visible',
      note: document.getElementById('share-note').textContent,
      ready: share.classList.contains('ready'),
    };
  });
}

describe('a link to the bars on the screen', () => {
  const env = useSiteAndBrowser();

  it('starts with the bars of --seed N at ?seed=N, and links to each set 9 draws', async () => {
    const seed = 1987;
    const [first, second] = nativeSets(seed);
    const demo = await openDemo(env.browser, `${env.site.url}?seed=${seed}`, phone, wholeRows);
    await setDelayTo5ms(demo);
    assert.deepEqual(await startingBars(demo), first);
    let shown = await link(demo);
    assert.ok(shown.shown && shown.note === '', JSON.stringify(shown));
    assert.equal(shown.href, `${env.site.url}?seed=${seed}`);

    await demo.tap('9\r');
    await demo.page.waitForFunction(() => document.getElementById('bars-link').href.includes('set=2'));
    shown = await link(demo);
    assert.equal(shown.href, `${env.site.url}?seed=${seed}&set=2`);
    assert.deepEqual(await startingBars(demo), second);

    // The link, opened by a class: the same bars.
    const pupil = await openDemo(env.browser, shown.href, phone, wholeRows);
    await setDelayTo5ms(pupil);
    assert.deepEqual(await startingBars(pupil), second);
    assert.deepEqual(demo.problems, []);
    assert.deepEqual(pupil.problems, []);
  });

  it('links to random bars too, and says so when the address asks wrongly', async () => {
    for (const query of ['', '?seed=4294967296', '?seed=12&set=0']) {
      const demo = await openDemo(env.browser, env.site.url + query, phone, wholeRows);
      await setDelayTo5ms(demo);
      const bars = await startingBars(demo);
      const shown = await link(demo);
      const what = `${query}: ${JSON.stringify(shown)}`;
      assert.match(shown.href, /\?seed=\d+$/, what);
      if (query === '') assert.equal(shown.note, '', what);
      if (query.includes('4294967296')) assert.match(shown.note, /seed is not a whole number/, what);
      if (query.includes('set=0')) {
        assert.match(shown.note, /set is not a whole number/, what);
        assert.equal(shown.href, `${env.site.url}?seed=12`, what);
      }
      const again = await openDemo(env.browser, shown.href, phone, wholeRows);
      await setDelayTo5ms(again);
      assert.deepEqual(await startingBars(again), bars, what);
      assert.deepEqual(demo.problems, []);
      await demo.page.close();
      await again.page.close();
    }
  });
});
