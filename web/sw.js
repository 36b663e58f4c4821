// Keeps the game's files for offline play. The cache's name carries a digest of the files, so a
// new build replaces the old copy as a whole once it has been fetched.
'use strict';
const CACHE = 'sitecrew-@SC_WEB_VERSION@';
const FILES = ['./', 'index.html', 'storage.js', 'sitecrew.js', 'sitecrew.wasm', 'sitecrew.data',
               'manifest.webmanifest', 'icon-192.png', 'icon-512.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('sitecrew-') && n !== CACHE)
                                      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The cached copy first (the files of one build belong together), the network for anything else.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE).then((cache) =>
    cache.match(request, { ignoreSearch: true }).then((hit) => hit || fetch(request))));
});
