// SPDX-License-Identifier: MIT
// The page's service worker: it keeps one build of the page's files, so that
// the installed app and a reload offline start the game. The build names the
// cache after a hash of its files, and the page asks for its files by that
// version (tela.js?v=...), so that a new build is a new cache, filled whole
// before it is used, and every file of a page comes from its own build's
// cache: a page is never made of two builds.
'use strict';

const prefix = 'tela-';
const version = '@TELA_PAGE_VERSION@';
const files = [@TELA_PAGE_FILES@];
// What the page asks for by version.
const asked = ['tela.js', 'tela.wasm'];

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(prefix + version);
    // What the page has kept already (its tela.wasm, as it arrived) is not
    // fetched again. The rest is asked for as the page asks for it, so that
    // it may come from the browser's cache: a file named by its build's
    // version is that build's wherever it is kept.
    for (const name of files) {
      if (await cache.match(name, { ignoreSearch: true })) {
        continue;
      }
      await cache.add(asked.includes(name) ? new Request(`${name}?v=${version}`, { cache: 'force-cache' }) : name);
    }
    // A page of another build, published meanwhile, is not kept as this one's.
    const page = await (await cache.match('tela.html')).text();
    if (!page.includes(`data-tela-version="${version}"`)) {
      await caches.delete(prefix + version);
      throw new Error('the server has another build now');
    }
    // Waiting for every open tab to close would keep the old build for the
    // next start too: the new one takes over at once. A page that is open
    // already has every file it needs.
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(prefix) && name !== prefix + version) {
        await caches.delete(name);
      }
    }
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
  // A page opened now is this build's; its files name the build they belong to.
  const wanted = url.searchParams.get('v') ?? version;
  event.respondWith((async () => {
    const cacheName = prefix + wanted;
    const kept = (await caches.has(cacheName)) ? await (await caches.open(cacheName)).match(name, { ignoreSearch: true }) : undefined;
    if (kept) {
      return kept;
    }
    // A file of a build whose cache is gone (a page that was loading as a new
    // build took over) is not taken from another build: the page fails and
    // says so, and the next try is the new build whole.
    if (wanted !== version) {
      return Response.error();
    }
    return fetch(request);
  })());
});
