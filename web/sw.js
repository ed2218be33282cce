// The service worker: keeps the site's files, so that a page once visited
// loads with no network.  The build writes `site` below: its version (a hash
// of every file) and the addresses to keep, each file but the page at an
// address of its own bytes.  A new build is a new worker, which fills a
// cache of its own and removes the old one once it takes over.
'use strict';

const site = {version: '', files: []};
const cacheName = `sortdemo-${site.version}`;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName)
    .then((cache) => cache.addAll(site.files.map((file) => new Request(file, {cache: 'no-cache'}))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith('sortdemo-') && name !== cacheName)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The page from the network while there is one, so that a new build shows at
// once; else the kept page, whichever of the site's addresses was asked for.
// Every other file from the cache first: its address names its bytes.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    event.respondWith(fetch(request).catch(() => caches.open(cacheName).then((cache) => cache.match('./', {ignoreVary: true}))
      .then((kept) => kept || Response.error())));
    return;
  }
  event.respondWith(caches.open(cacheName).then((cache) => cache.match(request, {ignoreVary: true}))
    .then((kept) => kept || fetch(request)));
});
