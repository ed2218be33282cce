// The site as make serve-web serves it: every file that compresses beside
// its gzip, which the server sends; cache headers (a year for an address
// that names the file's bytes, checked each time for any other) and 304 for
// every conditional request on every path; the manifest; and the service
// worker, with which a page once visited loads with no network, and which a
// new build replaces at the next visit, old cache and all.  The files on
// disk and the server's answers to Node's own requests are checked in the
// Chromium run alone, the browser's part in both.
'use strict';

const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const {describe, it} = require('node:test');
const {repo, serveSite, waitForMenu, siteDir, useSiteAndBrowser, browserName} = require('./web_page.js');

// The site's files, as paths under its folder, without the gzips.
function siteFiles(dir = siteDir) {
  return fs.readdirSync(dir, {recursive: true}).map((name) => name.split(path.sep).join('/'))
    .filter((name) => !name.endsWith('.gz') && fs.statSync(path.join(dir, name)).isFile()).sort();
}

// The addresses the service worker keeps: the page's and the versioned ones.
function keptAddresses(dir = siteDir) {
  const worker = fs.readFileSync(path.join(dir, 'sw.js'), 'utf8');
  return JSON.parse(/^const site = (.*);$/m.exec(worker)[1]);
}

// The options of a test that needs no browser: it runs in the Chromium run
// alone, since `what` does not change with the browser.
function onceOnly(what) {
  return {skip: browserName === 'chromium' ? false : `${what} do not depend on the browser; checked in the Chromium run`};
}

describe('the site as served', () => {
  const env = useSiteAndBrowser();

  it('ships every file that compresses beside its gzip', onceOnly("the site's files"), () => {
    const files = siteFiles();
    for (const name of ['index.html', 'page.js', 'xterm.js', 'sortdemo.js', 'sortdemo.wasm', 'sw.js',
      'manifest.webmanifest', 'icons/favicon.svg', 'icons/icon-192.png', 'icons/icon-512.png']) {
      assert.ok(files.includes(name), `${name} in ${files.join(' ')}`);
    }
    for (const name of files) {
      const file = path.join(siteDir, name);
      const gz = file + '.gz';
      if (!fs.existsSync(gz)) {
        // Only where gzip gains a tenth.
        assert.ok(zlib.gzipSync(fs.readFileSync(file), {level: 9}).length > 0.9 * fs.statSync(file).size, name);
        continue;
      }
      assert.ok(zlib.gunzipSync(fs.readFileSync(gz)).equals(fs.readFileSync(file)), `${name}.gz holds ${name} as it is now`);
    }
  });

  it('sends the gzips to a browser that takes them', async () => {
    // A context of its own, whose requests no service worker answers.
    const context = await env.browser.createBrowserContext();
    const page = await context.newPage();
    const encodings = {};
    page.on('response', (res) => {
      encodings[new URL(res.url()).pathname] = res.headers()['content-encoding'] || 'none';
    });
    await page.goto(env.site.url, {waitUntil: 'load'});
    await waitForMenu(page, 10000);
    for (const name of ['/', '/sortdemo.wasm', '/sortdemo.js', '/xterm.js', '/page.js']) {
      assert.equal(encodings[name], 'gzip', `${name}: ${JSON.stringify(encodings)}`);
    }
    await context.close();
  });

  it('sends cache headers, and 304 for a conditional request, on every path, gzipped or not',
    onceOnly("the server's answers"), async () => {
    // Every file at its own address, at the address the page uses for it,
    // and at a version that is not its own; the folder's address too.
    const versioned = new Map(keptAddresses().files.filter((a) => a.includes('?v='))
      .map((address) => [address.split('?')[0], address]));
    const addresses = [['/', 'no-cache']];
    for (const name of siteFiles()) {
      addresses.push([`/${name}`, 'no-cache']);
      if (versioned.has(name)) {
        addresses.push([`/${versioned.get(name)}`, 'public, max-age=31536000, immutable']);
        addresses.push([`/${name}?v=000000000000`, 'no-cache']);
      }
    }
    const get = (address, headers) => fetch(new URL(address, env.site.url), {headers});
    // The server dates a file only once the second it was written in is
    // over.
    const newest = Math.max(...fs.readdirSync(siteDir, {recursive: true})
      .map((name) => fs.statSync(path.join(siteDir, name)).mtimeMs));
    await new Promise((resolve) => setTimeout(resolve, Math.max(0, (Math.floor(newest / 1000) + 1) * 1000 - Date.now())));
    for (const [address, cacheControl] of addresses) {
      for (const encoding of ['gzip', 'identity']) {
        const what = `${address} (${encoding})`;
        const first = await get(address, {'Accept-Encoding': encoding});
        assert.equal(first.status, 200, what);
        assert.equal(first.headers.get('cache-control'), cacheControl, what);
        const name = address === '/' ? 'index.html' : address.slice(1).split('?')[0];
        const gzipped = encoding === 'gzip' && fs.existsSync(path.join(siteDir, `${name}.gz`));
        assert.equal(first.headers.get('content-encoding'), gzipped ? 'gzip' : null, what);
        // fetch undoes the gzip.
        assert.ok(Buffer.from(await first.arrayBuffer()).equals(fs.readFileSync(path.join(siteDir, name))), what);
        const etag = first.headers.get('etag');
        const modified = first.headers.get('last-modified');
        assert.ok(etag && modified, what);
        const conditions = [
          [{'If-None-Match': etag}, 304],
          [{'If-None-Match': `W/${etag}, "other"`}, 304],
          [{'If-Modified-Since': modified}, 304],
          [{'If-None-Match': '"other"'}, 200],
          [{'If-Modified-Since': 'Thu, 01 Jan 1970 00:00:00 GMT'}, 200],
          // An ETag that does not match decides, whatever the date says.
          [{'If-None-Match': '"other"', 'If-Modified-Since': modified}, 200],
        ];
        for (const [condition, status] of conditions) {
          const again = await get(address, {'Accept-Encoding': encoding, ...condition});
          assert.equal(again.status, status, `${what} ${JSON.stringify(condition)}`);
          if (status === 304) {
            assert.equal(again.headers.get('etag'), etag, what);
            assert.equal(again.headers.get('cache-control'), cacheControl, what);
          }
          await again.arrayBuffer();
        }
      }
    }
  });

  it('never calls a file written again within a second unchanged, by its ETag or its date',
    onceOnly("the server's answers"), async () => {
    const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'sortdemo-served-'));
    const server = await serveSite(scratch);
    // The HTTP version of the answer (Chromium takes an ETag only from
    // HTTP/1.1), its headers and its body.
    const get = (headers = {}) => new Promise((resolve, reject) => {
      http.get(new URL('file.txt', server.url), {headers, agent: false}, (res) => {
        let body = '';
        res.setEncoding('utf8');
        res.on('data', (chunk) => { body += chunk; });
        res.on('end', () => resolve({version: res.httpVersion, status: res.statusCode, headers: res.headers, body}));
      }).on('error', reject);
    });
    try {
      // Each round writes the file twice in quick succession, as a build
      // does twice within a second; a browser that kept the first answer
      // asks again with the validators it was given.
      for (let round = 0; round < 5; ++round) {
        fs.writeFileSync(path.join(scratch, 'file.txt'), `first ${round}`);
        const first = await get();
        assert.equal(first.version, '1.1');
        assert.equal(first.body, `first ${round}`);
        fs.writeFileSync(path.join(scratch, 'file.txt'), `again ${round}`);
        const validators = [{'If-None-Match': first.headers.etag}];
        if (first.headers['last-modified']) validators.push({'If-Modified-Since': first.headers['last-modified']});
        for (const condition of validators) {
          const again = await get(condition);
          assert.equal(again.status, 200, JSON.stringify(condition));
          assert.equal(again.body, `again ${round}`, JSON.stringify(condition));
        }
      }
    } finally {
      await server.close();
      fs.rmSync(scratch, {recursive: true, force: true});
    }
  });

  it('links a web app manifest that names the demo and starts it from the site', async () => {
    const context = await env.browser.createBrowserContext();
    const page = await context.newPage();
    await page.goto(env.site.url, {waitUntil: 'load'});
    const address = await page.evaluate(() => document.querySelector('link[rel="manifest"]').href);
    const response = await fetch(address);
    assert.equal(response.headers.get('content-type'), 'application/manifest+json');
    const manifest = await response.json();
    assert.equal(manifest.short_name, 'sortdemo');
    assert.match(manifest.name, /bubble sort/);
    assert.equal(new URL(manifest.start_url, address).href, env.site.url);
    assert.equal(manifest.display, 'standalone');
    // An icon for a home screen and one for a splash screen, each of the
    // size it says.
    const sizes = manifest.icons.map((icon) => icon.sizes);
    assert.ok(sizes.includes('192x192') && sizes.includes('512x512'), sizes.join(' '));
    for (const icon of manifest.icons) {
      const image = await fetch(new URL(icon.src, address));
      assert.equal(image.status, 200, icon.src);
      assert.equal(image.headers.get('content-type'), icon.type, icon.src);
      const bytes = Buffer.from(await image.arrayBuffer());
      if (icon.type === 'image/png') {
        assert.equal(`${bytes.readUInt32BE(16)}x${bytes.readUInt32BE(20)}`, icon.sizes, icon.src);
      }
    }
    // And the page's own: the browser's tab and a phone's home screen.
    const pageIcons = await page.evaluate(() => [...document.querySelectorAll('link[rel~="icon"], link[rel="apple-touch-icon"]')]
      .map((link) => link.href));
    assert.equal(pageIcons.length, 3);
    for (const icon of pageIcons) assert.equal((await fetch(icon)).status, 200, icon);
    if (browserName === 'chromium') {
      const cdp = await page.createCDPSession();
      const {errors} = await cdp.send('Page.getAppManifest');
      assert.deepEqual(errors, []);
    }
    await context.close();
  });

  it('loads with no network once visited, and a new build replaces the old one at the next visit', async () => {
    // A site of its own, built again below with a change to the page.
    const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'sortdemo-site-'));
    const page = path.join(scratch, 'page');
    const site = path.join(scratch, 'site');
    fs.cpSync(path.join(repo, 'web'), page, {recursive: true, filter: (file) => !file.includes('node_modules')});
    const build = () => execFileSync('node', [path.join(repo, 'web', 'assemble-site.js'),
      '--page', page, '--program', path.join(siteDir, '..', 'program'),
      '--xterm', path.join(repo, 'web', 'node_modules', '@xterm', 'xterm'), '--out', site]);
    build();
    let server = await serveSite(site);
    const {port} = new URL(server.url);
    const context = await env.browser.createBrowserContext();
    try {
      const tab = await context.newPage();
      const caches = () => tab.evaluate(async () => {
        const names = await caches.keys();
        return Promise.all(names.map(async (name) => [name, (await (await caches.open(name)).keys())
          .map((request) => request.url.slice(location.origin.length + 1)).sort()]));
      });
      const build1 = keptAddresses(site);
      await tab.goto(server.url, {waitUntil: 'load'});
      await waitForMenu(tab, 10000);
      await tab.waitForFunction(() => navigator.serviceWorker.controller, {timeout: 10000});
      assert.deepEqual(await caches(), [[`sortdemo-${build1.version}`,
        build1.files.map((file) => (file === './' ? '' : file)).sort()]]);

      // No network: the page and the program from the cache.
      await server.close();
      await tab.reload({waitUntil: 'load'});
      await waitForMenu(tab, 10000);

      // A new build, with a mark in its style sheet.
      fs.appendFileSync(path.join(page, 'page.css'), '#demo { --build: "second"; }\n');
      build();
      const build2 = keptAddresses(site);
      assert.notEqual(build2.version, build1.version);
      server = await serveSite(site, port);
      await tab.reload({waitUntil: 'load'});
      await waitForMenu(tab, 10000);
      const mark = () => tab.evaluate(() => getComputedStyle(document.getElementById('demo'))
        .getPropertyValue('--build').trim());
      assert.equal(await mark(), '"second"', 'the new build at the first visit after it');
      await tab.waitForFunction((name) => caches.keys().then((names) => names.join() === name), {timeout: 10000},
        `sortdemo-${build2.version}`);

      // And it, not the old one, with no network.
      await server.close();
      await tab.reload({waitUntil: 'load'});
      await waitForMenu(tab, 10000);
      assert.equal(await mark(), '"second"');
    } finally {
      await context.close();
      await server.close();
      fs.rmSync(scratch, {recursive: true, force: true});
    }
  });
});
