// SPDX-License-Identifier: MIT
// The page's service worker: it keeps one whole build of the page's files, so
// that the installed app and a reload offline start the game. The build writes
// here its version and the size and digest of every file; a new build's cache
// is filled only with files that match them, so that a half-written or mixed
// upload is never kept, and the last whole build goes on serving meanwhile.
// The page asks for its files by version (tela.js?v=...), so that every file
// of a page comes from its own build's cache. The caches are named after the
// worker's scope: two copies of the page on one origin never touch each
// other's.
'use strict';

const version = '@TELA_PAGE_VERSION@';
const files = {
@TELA_PAGE_FILES@
};
const scope = self.registration.scope;
const prefix = `tela ${scope} `;
const current = prefix + version;
const versioned = ['tela-loader.js', 'tela.css', 'tela.js', 'tela.wasm'];
// The page's own address and the folder's stand for tela.html.
const pages = ['', 'index.html', 'tela.html'];

async function digest(bytes) {
  const sum = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return `sha256-${btoa(String.fromCharCode(...sum))}`;
}

// What a page offers of the files it has (its tela.wasm), checked as any.
const offered = `${prefix}offered`;

// This build's copy of a file: the one the page offers or the browser's kept
// one where it matches, else one fetched past every cache; anything else
// stops the install.
async function whole(name) {
  const [size, sum] = files[name];
  // What the page asks for by version, by that address; the rest by name.
  const url = versioned.includes(name) ? `${name}?v=${version}` : name;
  const sources = [
    async () => (await caches.has(offered)) ? (await caches.open(offered)).match(url) : undefined,
    () => fetch(new Request(url, { cache: 'force-cache' })),
    () => fetch(new Request(url, { cache: 'reload' })),
  ];
  for (const source of sources) {
    const response = await source();
    if (!response?.ok) {
      continue;
    }
    const bytes = await response.arrayBuffer();
    if (bytes.byteLength === size && (await digest(bytes)) === sum) {
      return new Response(bytes, { status: 200, headers: { 'Content-Type': response.headers.get('Content-Type') ?? '' } });
    }
  }
  throw new Error(`the server does not hold this build's ${name} (yet)`);
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    let kept;
    try {
      kept = await Promise.all(Object.keys(files).map(async (name) => [name, await whole(name)]));
    } finally {
      await caches.delete(offered);
    }
    const cache = await caches.open(current);
    await Promise.all(kept.map(([name, response]) => cache.put(name, response)));
    // Waiting for every open tab to close would keep the old build for the
    // next start too: the new one takes over at once. A page that is open
    // already has every file it needs.
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(prefix) && name !== current) {
        await caches.delete(name);
      }
    }
  })());
});

// A server that has taken the worker away (404 for tela-sw.js) has taken the
// page's offline copy away too: the worker leaves with its caches, so that
// the next start takes whatever the server has.
async function leaveIfGone() {
  let response;
  try {
    response = await fetch(self.location.href.split('?')[0], { cache: 'no-cache' });
  } catch {
    return;
  }
  if (response.status === 404 || response.status === 410) {
    await self.registration.unregister();
    for (const name of await caches.keys()) {
      if (name.startsWith(prefix)) {
        await caches.delete(name);
      }
    }
  }
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') {
    return;
  }
  const url = new URL(request.url);
  if (url.origin !== new URL(scope).origin || !url.pathname.startsWith(new URL(scope).pathname)) {
    return;
  }
  if (request.mode === 'navigate') {
    event.waitUntil(leaveIfGone());
  }
  const asked = url.pathname.slice(new URL(scope).pathname.length);
  const name = pages.includes(asked) ? 'tela.html' : asked;
  if (!(name in files)) {
    return;
  }
  // A page opened now is this build's; its files name the build they belong to.
  const wanted = url.searchParams.get('v') ?? version;
  event.respondWith((async () => {
    const cacheName = prefix + wanted;
    const kept = (await caches.has(cacheName)) ? await (await caches.open(cacheName)).match(name) : undefined;
    // A file of a build whose cache is gone (a page that was loading as a
    // new build took over, a cache the browser cleared) comes from the
    // server, where the page checks it is its build's as it checks any.
    return kept ?? fetch(request);
  })());
});
