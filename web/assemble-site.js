// Assembles the static site from the page (this folder), xterm.js and the
// compiled program:
//
//   node assemble-site.js --program DIR --xterm DIR --out DIR [--page DIR]
//
// The page's own files are this folder's, or --page's.
// Every file but the page itself, its manifest and the service worker is
// asked for as name?v=<hash of its bytes>, so that a server may let
// browsers keep it for good and a new build is a new address.  The page
// carries its style sheets inline, so that nothing holds up its first
// paint, and names the program's files for page.js; the service worker is
// given the build's version and the list of files to keep offline.  Each
// file that gzip makes smaller by a tenth gets its .gz beside it.  Files in
// the output folder that the build no longer makes are removed; files whose
// bytes are the same keep their time, so that a browser's copy stays good.
'use strict';

const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');

function parseArgs(argv) {
  const args = {};
  for (let i = 0; i < argv.length; i += 2) {
    const name = /^--(program|xterm|out|page)$/.exec(argv[i]);
    if (!name || i + 1 >= argv.length) {
      throw new Error('usage: assemble-site.js --program DIR --xterm DIR --out DIR [--page DIR]');
    }
    args[name[1]] = path.resolve(argv[i + 1]);
  }
  for (const name of ['program', 'xterm', 'out']) {
    if (!args[name]) throw new Error(`assemble-site.js: --${name} is missing`);
  }
  args.page = args.page || __dirname;
  return args;
}

const hashOf = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex').slice(0, 12);

// Replaces the one occurrence of `what` in `text`, which must be there.
function replaceOnce(text, what, by, where) {
  const at = text.indexOf(what);
  if (at < 0 || text.indexOf(what, at + what.length) >= 0) {
    throw new Error(`${where}: expected exactly one ${JSON.stringify(what)}`);
  }
  return text.slice(0, at) + by + text.slice(at + what.length);
}

function assemble({program, xterm, out, page}) {
  const read = (dir, name) => fs.readFileSync(path.join(dir, name));
  // name in the site -> bytes; the versioned ones first.
  const assets = new Map([
    ['xterm.js', read(xterm, 'lib/xterm.js')],
    ...['reader.js', 'cursor.js', 'keyboard.js', 'link.js', 'rows.js', 'fit.js'].map((name) => [name, read(page, name)]),
    ['page.js', read(page, 'page.js')],
    ['sortdemo.js', read(program, 'sortdemo.js')],
    ['sortdemo.wasm', read(program, 'sortdemo.wasm')],
  ]);
  const iconDir = path.join(page, 'icons');
  if (fs.existsSync(iconDir)) {
    for (const name of fs.readdirSync(iconDir).sort()) assets.set(`icons/${name}`, read(iconDir, name));
  }
  const url = new Map([...assets].map(([name, bytes]) => [name, `${name}?v=${hashOf(bytes)}`]));
  const versioned = (text) => text.replace(/\b(href|src)="([^"?#:]+)"/g, (all, attribute, name) =>
    url.has(name) ? `${attribute}="${url.get(name)}"` : all);

  // The manifest's icons, and the page's references to its files.
  const manifest = JSON.parse(read(page, 'manifest.webmanifest').toString('utf8'));
  for (const icon of manifest.icons || []) {
    if (!url.has(icon.src)) throw new Error(`manifest.webmanifest: no ${icon.src} in the site`);
    icon.src = url.get(icon.src);
  }
  const manifestBytes = Buffer.from(JSON.stringify(manifest, null, 2) + '\n');
  url.set('manifest.webmanifest', `manifest.webmanifest?v=${hashOf(manifestBytes)}`);

  let html = read(page, 'index.html').toString('utf8');
  const styles = read(xterm, 'css/xterm.css').toString('utf8') + read(page, 'page.css').toString('utf8');
  html = replaceOnce(html, '<link rel="stylesheet" href="xterm.css">\n<link rel="stylesheet" href="page.css">',
    `<style>\n${styles.trimEnd()}\n</style>`, 'index.html');
  const programFiles = {'sortdemo.js': url.get('sortdemo.js'), 'sortdemo.wasm': url.get('sortdemo.wasm')};
  html = replaceOnce(html, '<script type="application/json" id="site-files">{}</script>',
    `<script type="application/json" id="site-files">${JSON.stringify(programFiles)}</script>`, 'index.html');
  html = versioned(html);

  const site = new Map([['index.html', Buffer.from(html)], ...assets, ['manifest.webmanifest', manifestBytes]]);
  site.set('xterm-LICENSE.txt', read(xterm, 'LICENSE'));

  // The service worker keeps the page (as the folder's address) and the
  // versioned files; its version changes with any of them.
  const kept = ['./', ...[...url.values()]];
  const version = hashOf(Buffer.from([...site].map(([name, bytes]) => `${name} ${hashOf(bytes)}`).join('\n')));
  let worker = read(page, 'sw.js').toString('utf8');
  worker = replaceOnce(worker, 'const site = {version: \'\', files: []};',
    `const site = ${JSON.stringify({version, files: kept})};`, 'sw.js');
  site.set('sw.js', Buffer.from(worker));

  const wanted = new Set();
  const write = (name, bytes) => {
    wanted.add(name);
    const file = path.join(out, name);
    if (fs.existsSync(file) && fs.readFileSync(file).equals(bytes)) return;
    fs.mkdirSync(path.dirname(file), {recursive: true});
    fs.writeFileSync(file, bytes);
  };
  for (const [name, bytes] of site) {
    write(name, bytes);
    const gz = zlib.gzipSync(bytes, {level: 9});
    if (gz.length <= bytes.length * 0.9) write(`${name}.gz`, gz);
  }
  for (const entry of fs.readdirSync(out, {recursive: true})) {
    const file = path.join(out, entry);
    if (!wanted.has(entry.split(path.sep).join('/')) && fs.statSync(file).isFile()) fs.rmSync(file);
  }
}

try {
  assemble(parseArgs(process.argv.slice(2)));
} catch (err) {
  console.error(err.message);
  process.exit(1);
}
