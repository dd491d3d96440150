// SPDX-License-Identifier: MIT
// The page's service worker: it keeps one build of the page's files, so that
// the installed app and a reload offline start the game. The build writes the
// cache's name from the files' own hash, so that a new build is a new cache,
// filled whole before it is used; the old one goes once the new one is
// active. Every request for a file of the page is answered from that one
// cache, so that a page is never made of two builds.
'use strict';

const version = 'tela-@TELA_PAGE_VERSION@';
const files = [@TELA_PAGE_FILES@];

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(version);
    await cache.addAll(files);
    // Waiting for every open tab to close would keep the old build for the
    // next start too: the new one takes over at once. A page that is open
    // already has every file it needs.
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('tela-') && name !== version) {
        await caches.delete(name);
      }
    }
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') {
    return;
  }
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) {
    return;
  }
  const name = url.pathname.slice(scope.pathname.length) || 'tela.html';
  if (!files.includes(name)) {
    return;
  }
  event.respondWith((async () => {
    const cache = await caches.open(version);
    const kept = await cache.match(name);
    return kept ?? fetch(request);
  })());
});
