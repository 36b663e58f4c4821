// Keeps the game's files for offline play and for visits that download nothing. The cache's
// name carries the build's version, so a new build replaces the old copy as a whole once it has
// been fetched.
//
// The page puts what it has just downloaded (the module and the data, nearly all of the bytes)
// into this cache itself; installing fetches only what is not there yet, so a first visit
// downloads each file once. A file fetched later that belongs to the build goes in as well.
'use strict';
const CACHE = 'sitecrew-@SC_WEB_VERSION@';
const FILES = ['index.html', 'sitecrew.js', 'sitecrew.wasm', 'sitecrew.data',
               'manifest.webmanifest', 'icon-192.png'];
const scope = new URL('./', self.location).href;
const keyOf = (url) => {
  const u = new URL(url);
  u.search = '';
  u.hash = '';
  const href = u.href;
  return href === scope ? scope + 'index.html' : href;  // the folder is its page
};
// The larger icon is for the home screen only: kept once something asks for it.
const ours = new Set([...FILES, 'icon-512.png'].map((f) => scope + f));

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then(async (cache) => {
    for (const f of FILES) {
      const url = scope + f;
      if (await cache.match(url)) continue;
      // The page as the browser fetched it (the folder's address), so it comes from the
      // browser's own cache, checked, rather than again.
      const response = await fetch(f === 'index.html' ? scope : url);
      if (!response.ok) throw new Error(`${f}: ${response.status}`);
      await cache.put(url, response);
    }
  }).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('sitecrew-') && n !== CACHE)
                                      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The cached copy first (the files of one build belong together), the network for anything
// else; a file of the build that was not cached yet is kept once fetched.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  const key = keyOf(request.url);
  event.respondWith(caches.open(CACHE).then(async (cache) => {
    const hit = await cache.match(key);
    if (hit) return hit;
    const response = await fetch(request);
    if (response.ok && ours.has(key)) cache.put(key, response.clone()).catch(() => {});
    return response;
  }));
});
