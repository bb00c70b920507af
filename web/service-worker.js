// A hosted copy of the page plays offline once it has been opened: this
// worker keeps the page's files when it is installed, and answers from them
// when the network does not. Online, the network answers first, so that a
// copy that was updated is played as it now is. Registered only over
// http(s) (page-games.js); a page opened from its folder needs none.
'use strict';

const kCache = 'arena-@PROJECT_VERSION@';
const kFiles = [
  './', 'index.html', 'page-games.js', 'arena-page.js', 'arena.js', 'xterm.js', 'xterm.css',
  'favicon.svg', 'icon-maskable.svg', 'manifest.webmanifest', 'README.txt', 'LICENSE.txt',
];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(kFiles))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name !== kCache)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The page's address with a game in its query (?seed=42) is the page itself.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) {
    return;
  }
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(kCache).then((cache) => cache.put(request, copy));
    }
    return response;
  }).catch(() => caches.match(request, { ignoreSearch: true })
    .then((kept) => kept ?? Response.error())));
});
