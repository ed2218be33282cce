// The page's layout on the desktop: the screen in the PC's 4:3 shape, its
// rows on whole device pixels, a fit that is one short step at load and at
// every resize, no listener added by clicking about, and the precompressed
// files the server sends.
'use strict';

const assert = require('node:assert/strict');
const {spawn} = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const {describe, it} = require('node:test');
const {screens, openDemo, outputPath, siteDir, useSiteAndBrowser, browserName} = require('./web_page.js');

const repo = path.resolve(__dirname, '..', '..');

function settled(page) {
  return page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

describe('the layout of the web page', () => {
  const env = useSiteAndBrowser();

  it('draws the screen 4:3 and as large as the window allows, each row on whole device pixels', async () => {
    for (const [width, height, deviceScaleFactor] of [[1920, 1080, 1], [1366, 768, 1], [1280, 800, 2]]) {
      const demo = await openDemo(env.browser, env.site.url, {width, height, deviceScaleFactor});
      await demo.waitForRow(16, screens.prompt);
      const box = await demo.screenBox();
      const layout = await demo.page.evaluate(() => {
        const bottom = (el) => el.getBoundingClientRect().bottom;
        return {title: bottom(document.querySelector('h1')), hint: bottom(document.getElementById('hint'))};
      });
      const what = `${width}x${height}@${deviceScaleFactor}: ${JSON.stringify({box, layout})}`;
      assert.ok(Math.abs(box.width / box.height / (4 / 3) - 1) <= 0.05, what);
      assert.ok(box.top >= layout.title && box.left >= 0 && box.right <= box.view[0], what);
      assert.ok(layout.hint <= box.view[1], what);
      // Within a row of the height left free.
      assert.ok(box.height >= box.view[1] - 230, what);
      const devicePixelsPerRow = box.height / 50 * deviceScaleFactor;
      assert.ok(Math.abs(devicePixelsPerRow - Math.round(devicePixelsPerRow)) < 0.01, what);
      if (deviceScaleFactor === 1) await demo.screenshot(outputPath(`web-${width}x${height}.png`));
      assert.deepEqual(demo.problems, []);
      await demo.page.close();
    }
  });

  it('fits the screen in one short step at load and at each of three resizes, with no long task', async () => {
    const page = await env.browser.newPage();
    await page.setViewport({width: 1366, height: 768});
    // Tasks of more than 50 ms, from the start; Chromium reports them.
    if (browserName === 'chromium') {
      await page.evaluateOnNewDocument(() => {
        window.longTasks = [];
        new PerformanceObserver((list) => {
          for (const entry of list.getEntries()) window.longTasks.push({start: entry.startTime, ms: entry.duration});
        }).observe({type: 'longtask', buffered: true});
      });
    }
    await page.goto(env.site.url, {waitUntil: 'load'});
    await page.waitForFunction((prompt) => window.Module && Module.terminal && Module.terminal.buffer.active
      .getLine(15).translateToString(true).trim() === prompt.trim(), {}, screens.prompt);
    await settled(page);
    const resizesBegin = await page.evaluate(() => performance.now());
    for (const [width, height] of [[390, 844], [844, 390], [1920, 1080]]) {
      await page.setViewport({width, height});
      await settled(page);
    }
    const fits = await page.evaluate(() => performance.getEntriesByName('sortdemo fit').map((e) => e.duration));
    assert.ok(fits.length >= 4, `a fit at load and at each resize: ${fits}`);
    for (const ms of fits) assert.ok(ms < 50, `fits of ${fits.map((f) => f.toFixed(1)).join(', ')} ms`);
    if (browserName === 'chromium') {
      const late = (await page.evaluate(() => window.longTasks)).filter((task) => task.start >= resizesBegin);
      assert.deepEqual(late, [], 'no task over 50 ms from the first resize on');
    }
    await page.close();
  });

  it('adds no listener when the page is clicked beside the screen or its keys are pressed', async () => {
    const demo = await openDemo(env.browser, env.site.url);
    await demo.waitForRow(16, screens.prompt);
    await demo.page.evaluate(() => {
      window.listenersAdded = [];
      const add = EventTarget.prototype.addEventListener;
      EventTarget.prototype.addEventListener = function (type, ...rest) {
        window.listenersAdded.push(type);
        return add.call(this, type, ...rest);
      };
      // xterm.js's events are getters that return the function to call.
      const terminal = Module.terminal;
      const onData = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(terminal), 'onData').get;
      Object.defineProperty(terminal, 'onData', {
        get() {
          const subscribe = onData.call(terminal);
          return (...args) => {
            window.listenersAdded.push('terminal data');
            return subscribe(...args);
          };
        },
      });
    });
    for (let i = 0; i < 5; ++i) {
      await demo.page.click('h1');
      await demo.page.click('#hint');
      await demo.page.click('#keys button[data-key="4"]');
      await demo.page.click('#backspace');
    }
    await demo.waitForRow(16, screens.prompt);
    assert.deepEqual(await demo.page.evaluate(() => window.listenersAdded), []);
    // And the keys still reach the program once each.
    await demo.type('12');
    await demo.waitForRow(16, screens.prompt + ' 12');
    assert.deepEqual(demo.problems, []);
  });

  it('ships every file of the site beside its gzip, which make serve-web sends', async () => {
    const files = fs.readdirSync(siteDir, {recursive: true})
      .filter((name) => !name.endsWith('.gz') && fs.statSync(path.join(siteDir, name)).isFile());
    assert.ok(files.includes(path.join('icons', 'favicon.svg')), files.join(' '));
    for (const name of files) {
      const gz = path.join(siteDir, name + '.gz');
      assert.ok(fs.existsSync(gz), `${name}.gz`);
      assert.ok(zlib.gunzipSync(fs.readFileSync(gz)).equals(fs.readFileSync(path.join(siteDir, name))),
        `${name}.gz holds ${name} as it is now`);
    }

    const server = spawn('python3', [path.join(repo, 'scripts', 'serve-web.py'), '--port', '0', '--directory', siteDir],
      {stdio: ['ignore', 'pipe', 'ignore']});
    try {
      const url = await new Promise((resolve, reject) => {
        server.stdout.setEncoding('utf8');
        server.stdout.once('data', (line) => resolve(/http:\/\/\S+/.exec(line)[0]));
        server.once('exit', (code) => reject(new Error(`serve-web.py ended: ${code}`)));
      });
      const page = await env.browser.newPage();
      const encodings = {};
      page.on('response', (res) => {
        encodings[new URL(res.url()).pathname] = res.headers()['content-encoding'] || 'none';
      });
      await page.goto(url, {waitUntil: 'load'});
      await page.waitForFunction((prompt) => window.Module && Module.terminal && Module.terminal.buffer.active
        .getLine(15).translateToString(true).trim() === prompt.trim(), {}, screens.prompt);
      for (const name of ['/', '/sortdemo.wasm', '/sortdemo.js', '/xterm.js', '/page.js']) {
        assert.equal(encodings[name], 'gzip', `${name}: ${JSON.stringify(encodings)}`);
      }
      await page.close();
    } finally {
      server.kill();
    }
  });
});
