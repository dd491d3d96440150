// SPDX-License-Identifier: MIT
// The page as people publish it and hosts serve it, in headless Chromium: a
// new build uploaded file by file (a tela.wasm half written, tela.html before
// the rest as rsync's name order has it) while visitors start the page, the
// service worker taken off the server, two copies on one origin under other
// paths, the folder's own address; and what each later start runs, told by
// the bytes the page received. Then the bytes of a first visit, against the
// figures the README gives.
//
//   node tests/web/deploy_test.mjs <site folder>
import { cp, mkdir, readFile, readdir, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { repoRoot } from './lib/browser.mjs';
import { expect, finishSite, siteRun, siteVersion } from './lib/site_run.mjs';

const run = siteRun('web.deploy', 'deploy_test.mjs');
const { site, say, check } = run;

// --- Builds ----------------------------------------------------------------------

const top = await run.temp('tela-deploy-');
const buildsDir = path.join(top, 'builds');
const webRoot = path.join(top, 'www');

// A build of its own: the site with tela.js and tela.wasm changed (a comment,
// a custom section a WebAssembly engine skips), its folder finished again.
// Published as a plain upload: without the compressed copies, which a host
// that sends them would have to upload in step too.
async function makeBuild(mark) {
  const dir = path.join(buildsDir, mark);
  await cp(site, dir, { recursive: true });
  await writeFile(
    path.join(dir, 'tela.js'),
    `${await readFile(path.join(dir, 'tela.js'), 'utf8')}\n// build ${mark}\n`,
  );
  const name = Buffer.from('tela-build');
  const payload = Buffer.from(mark);
  const section = Buffer.concat([Buffer.from([0, name.length + 1 + payload.length, name.length]), name, payload]);
  await writeFile(path.join(dir, 'tela.wasm'), Buffer.concat([await readFile(path.join(dir, 'tela.wasm')), section]));
  finishSite(dir);
  for (const file of await listing(dir)) {
    if (/\.(br|gz)$/.test(file)) await rm(path.join(dir, file));
  }
  const version = await siteVersion(dir);
  const files = {};
  for (const file of await listing(dir)) files[file] = await readFile(path.join(dir, file));
  return { mark, dir, version, files };
}

async function listing(folder, prefix = '') {
  const out = [];
  for (const entry of await readdir(folder, { withFileTypes: true })) {
    const name = `${prefix}${entry.name}`;
    if (entry.isDirectory()) out.push(...(await listing(path.join(folder, entry.name), `${name}/`)));
    else out.push(name);
  }
  return out.sort();
}

// Writes a build's files into a published folder in name order, as rsync
// does, calling `between(name)` before each; `half` leaves the named file
// half written.
async function publish(build, folder, { between = async () => {}, half = null, only = null } = {}) {
  for (const name of Object.keys(build.files).sort()) {
    if (only && !only.includes(name)) continue;
    await between(name);
    await mkdir(path.dirname(path.join(folder, name)), { recursive: true });
    const bytes = build.files[name];
    await writeFile(path.join(folder, name), name === half ? bytes.subarray(0, bytes.length >> 1) : bytes);
  }
}

// --- Starts --------------------------------------------------------------------------

// One start of the page in `context`, as a visitor opens it: which build the
// page, tela.js and tela.wasm it received are of, told by their bytes; the
// sentences it said; whether the board came. The page stays open for
// `linger` ms afterwards, as a visitor's would, then closes.
async function start(context, url, builds, { seconds = 20, linger = 1500 } = {}) {
  const page = await context.newPage();
  const got = {};
  page.on('response', async (response) => {
    const name = new URL(response.url()).pathname.split('/').pop();
    if (!['tela.js', 'tela.wasm'].includes(name) || response.status() !== 200) return;
    try {
      const body = await response.body();
      got[name] = builds.find((b) => b.files[name].equals(body))?.mark ?? `${body.length} bytes of no build`;
    } catch {
      // A body the browser did not keep.
    }
  });
  const said = [];
  await page.exposeFunction('__telaSaid', (text) => said.push(text));
  await page.addInitScript(() => {
    new MutationObserver(() => {
      const text = document.getElementById('tela-status')?.textContent.trim();
      if (text && text !== window.__telaLast) {
        window.__telaLast = text;
        window.__telaSaid(text);
      }
    }).observe(document, { subtree: true, childList: true, characterData: true });
  });
  await page.goto(url);
  const board = await page.waitForSelector('canvas.tela-grid', { timeout: seconds * 1000 }).then(
    () => true,
    () => false,
  );
  await sleep(linger);
  const version = await page.evaluate(() => document.documentElement.dataset.telaVersion).catch(() => null);
  const html = builds.find((b) => b.version === version)?.mark ?? version;
  await page.close();
  return { html, js: got['tela.js'] ?? 'none', wasm: got['tela.wasm'] ?? 'none', board, said };
}
const runs = (s) => (s.board && s.html === s.js && s.js === s.wasm ? s.html : `nothing whole (${JSON.stringify(s)})`);

// The caches of the page's origin, seen from a page of the origin that no
// worker's scope covers.
const probe = 'probe.html';
async function cacheNames(context, origin) {
  const page = await context.newPage();
  await page.goto(`${origin}/${probe}`);
  const names = await page.evaluate(async () => (await caches.keys()).sort());
  await page.close();
  return names;
}

// Waits until the worker of `scope` holds `build` whole (its cache, named
// after the scope, with every file of the build, byte for byte).
async function untilKept(context, origin, scope, build, seconds = 20) {
  const want = `tela ${origin}${scope} ${build.version}`;
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const page = await context.newPage();
    await page.goto(`${origin}/${probe}`);
    const kept = await page.evaluate(async (name) => {
      if (!(await caches.has(name))) return null;
      const cache = await caches.open(name);
      const out = {};
      for (const request of await cache.keys()) {
        const bytes = new Uint8Array(await (await cache.match(request)).arrayBuffer());
        out[new URL(request.url).pathname] = bytes.length;
      }
      return out;
    }, want);
    await page.close();
    if (kept) {
      const wrong = Object.entries(kept).filter(([p, size]) => build.files[p.slice(scope.length)]?.length !== size);
      expect(
        wrong.length === 0,
        `the cache ${want} holds files of other sizes than the build's: ${JSON.stringify(wrong)}`,
      );
      return Object.keys(kept).length;
    }
    expect(Date.now() < deadline, `no cache ${want} within ${seconds} s`);
    await sleep(250);
  }
}

// --- The run ---------------------------------------------------------------------------

let browser = null;
let server = null;

try {
  const [A, B, C] = [await makeBuild('A'), await makeBuild('B'), await makeBuild('C')];
  const builds = [A, B, C];
  await mkdir(webRoot, { recursive: true });
  await writeFile(path.join(webRoot, probe), '<!DOCTYPE html><title>probe</title>');
  server = await run.serve(webRoot);
  const origin = `http://127.0.0.1:${server.port}`;
  browser = await run.chromium();
  say(`builds A ${A.version}, B ${B.version}, C ${C.version}, served from ${origin}; Chromium ${browser.version()}`);

  // A returning visitor: one who has run A, its worker active and A kept.
  const visitor = async (folder, scope) => {
    const context = await browser.newContext();
    const first = await start(context, `${origin}${scope}`, builds);
    expect(runs(first) === 'A', `the first start ran ${runs(first)}`);
    await untilKept(context, origin, scope, A);
    return context;
  };

  await check(
    'a tela.wasm half written: a first visit waits and starts the new build once it is whole, and keeps only that',
    async () => {
      const folder = path.join(webRoot, 'half-first');
      await publish(B, folder, { half: 'tela.wasm' });
      const context = await browser.newContext();
      const page = start(context, `${origin}/half-first/`, builds, { seconds: 30 });
      await sleep(2500);
      await publish(B, folder, { only: ['tela.wasm'] });
      const s = await page;
      expect(runs(s) === 'B', `it ran ${runs(s)}`);
      expect(
        s.said.includes(
          'tela is waiting for the server to hold one whole version of the game, and tries again by itself.',
        ),
        `it said ${JSON.stringify(s.said)}`,
      );
      const kept = await untilKept(context, origin, '/half-first/', B);
      await context.close();
      return `said ${JSON.stringify(s.said)}, then ran B whole; its worker keeps B's ${kept} files, byte for byte`;
    },
  );

  await check(
    'a tela.wasm half written: a returning visitor plays the kept build at every start, and the new one once it is whole',
    async () => {
      const folder = path.join(webRoot, 'half-back');
      await publish(A, folder);
      const context = await visitor(folder, '/half-back/');
      await publish(B, folder, { half: 'tela.wasm' });
      const seen = [];
      for (let i = 0; i < 3; ++i) seen.push(runs(await start(context, `${origin}/half-back/`, builds)));
      expect(
        seen.every((r) => r === 'A'),
        `the starts during the upload ran ${seen.join(', ')}`,
      );
      const during = await cacheNames(context, origin);
      expect(
        during.join() === `tela ${origin}/half-back/ ${A.version}`,
        `caches during the upload: ${during.join(', ')}`,
      );
      await publish(B, folder, { only: ['tela.wasm'] });
      // The start that finds the whole new build installs it; a later one runs it.
      const after = [];
      for (let i = 0; i < 4 && after[after.length - 1] !== 'B'; ++i)
        after.push(runs(await start(context, `${origin}/half-back/`, builds, { linger: 2500 })));
      expect(
        after[after.length - 1] === 'B' && after.every((r) => r === 'A' || r === 'B'),
        `the starts after it ran ${after.join(', ')}`,
      );
      await untilKept(context, origin, '/half-back/', B);
      await context.close();
      return `during the upload ${seen.join(', ')} with A's cache alone; after it ${after.join(', ')}`;
    },
  );

  await check(
    'tela.html before tela.js and tela.wasm (name order): visitors never run a mixed build, and run the new one once the upload is whole',
    async () => {
      const folder = path.join(webRoot, 'in-order');
      await publish(A, folder);
      const returning = await visitor(folder, '/in-order/');
      const fresh = await browser.newContext();
      const during = {};
      await publish(B, folder, {
        between: async (name) => {
          // Once tela.html is B's and tela.js still A's.
          if (name === 'tela.js') {
            during.returning = runs(await start(returning, `${origin}/in-order/`, builds));
            during.fresh = start(fresh, `${origin}/in-order/`, builds, { seconds: 30 });
            await sleep(2500);
          }
        },
      });
      during.fresh = await during.fresh;
      expect(during.returning === 'A', `the returning visitor's start during the upload ran ${during.returning}`);
      expect(runs(during.fresh) === 'B', `the first visit during the upload ran ${runs(during.fresh)}`);
      const after = [];
      for (let i = 0; i < 4 && after[after.length - 1] !== 'B'; ++i)
        after.push(runs(await start(returning, `${origin}/in-order/`, builds, { linger: 2500 })));
      expect(
        after[after.length - 1] === 'B' && after.every((r) => r === 'A' || r === 'B'),
        `the starts after it ran ${after.join(', ')}`,
      );
      await untilKept(returning, origin, '/in-order/', B);
      await returning.close();
      await fresh.close();
      return `during the upload: the returning visitor ran A, a first visit said ${JSON.stringify(during.fresh.said)} and ran B; after it ${after.join(', ')}`;
    },
  );

  await check(
    'tela-sw.js taken off the server: the worker leaves with its caches, and the next start runs what the server has',
    async () => {
      const folder = path.join(webRoot, 'no-worker');
      await publish(A, folder);
      const context = await visitor(folder, '/no-worker/');
      await rm(path.join(folder, 'tela-sw.js'));
      await publish(B, folder, { only: Object.keys(B.files).filter((n) => n !== 'tela-sw.js') });
      // The start that finds the worker gone.
      const gone = await start(context, `${origin}/no-worker/`, builds);
      const left = await (async () => {
        const deadline = Date.now() + 10000;
        for (;;) {
          const names = await cacheNames(context, origin);
          const page = await context.newPage();
          await page.goto(`${origin}/${probe}`);
          const registered = await page.evaluate(async () => (await navigator.serviceWorker.getRegistrations()).length);
          await page.close();
          if (names.length === 0 && registered === 0) return true;
          if (Date.now() > deadline) return `caches ${names.join(', ')}, ${registered} registrations`;
          await sleep(250);
        }
      })();
      expect(left === true, `10 s after that start: ${left}`);
      const next = await start(context, `${origin}/no-worker/`, builds);
      expect(runs(next) === 'B', `the next start ran ${runs(next)}`);
      await context.close();
      return `the start that found it gone ran ${runs(gone)}; the worker and its caches went; the next start ran B`;
    },
  );

  await check("the worker's cache cleared by the browser: the next start runs what the server has, whole", async () => {
    const folder = path.join(webRoot, 'cleared');
    await publish(A, folder);
    const context = await visitor(folder, '/cleared/');
    await publish(B, folder);
    const page = await context.newPage();
    await page.goto(`${origin}/${probe}`);
    await page.evaluate(async () => {
      for (const name of await caches.keys()) await caches.delete(name);
    });
    await page.close();
    const next = await start(context, `${origin}/cleared/`, builds);
    expect(runs(next) === 'B', `the next start ran ${runs(next)}`);
    await context.close();
    return "the start after the cache went ran B, the server's";
  });

  await check(
    'two copies on one origin (/games/tela/ and /beta/tela/) keep their own caches, and the first still starts offline',
    async () => {
      await publish(A, path.join(webRoot, 'games/tela'));
      await publish(B, path.join(webRoot, 'beta/tela'));
      const context = await browser.newContext();
      // The folders' own addresses, one of them named without its slash.
      const games = await start(context, `${origin}/games/tela/`, builds);
      await untilKept(context, origin, '/games/tela/', A);
      const beta = await start(context, `${origin}/beta/tela`, builds);
      await untilKept(context, origin, '/beta/tela/', B);
      expect(runs(games) === 'A' && runs(beta) === 'B', `the two ran ${runs(games)} and ${runs(beta)}`);
      // A new build of the second copy replaces only its own cache.
      await publish(C, path.join(webRoot, 'beta/tela'));
      const betaNext = [];
      for (let i = 0; i < 4 && betaNext[betaNext.length - 1] !== 'C'; ++i)
        betaNext.push(runs(await start(context, `${origin}/beta/tela/`, builds, { linger: 2500 })));
      await untilKept(context, origin, '/beta/tela/', C);
      const names = await cacheNames(context, origin);
      expect(
        names.join() ===
          [`tela ${origin}/beta/tela/ ${C.version}`, `tela ${origin}/games/tela/ ${A.version}`].sort().join(),
        `caches: ${names.join(', ')}`,
      );
      await context.setOffline(true);
      const offline = await start(context, `${origin}/games/tela/`, builds);
      await context.setOffline(false);
      expect(runs(offline) === 'A', `offline, /games/tela/ ran ${runs(offline)}`);
      await context.close();
      return `/games/tela/ ran A, /beta/tela ran B then ${betaNext.join(', ')}; caches ${names.length}, one each; /games/tela/ offline ran A`;
    },
  );

  await check("the README's first-visit sizes are what a first visit fetches", async () => {
    const requests = [];
    const served = await run.serve(site, { log: (line) => requests.push(line) });
    const context = await browser.newContext();
    try {
      const page = await context.newPage();
      await page.goto(`http://127.0.0.1:${served.port}/`);
      await page.waitForSelector('canvas.tela-grid', { timeout: 20000 });
      // Until the worker has kept every file: what it fetches is the first visit's too.
      await page.evaluate(() => navigator.serviceWorker.ready);
    } finally {
      await context.close();
      await served.stop();
    }
    // Each file a first visit was sent whole, counted as the smaller of its
    // .br and .gz copies would be for a browser that takes that encoding.
    const sent = [
      ...new Set(
        requests
          .filter((r) => / 200( |$)/.test(r))
          .map((r) => decodeURIComponent(r.split(' ')[1].split('?')[0]).replace(/^\//, '') || 'index.html'),
      ),
    ];
    const size = async (name, suffix) =>
      (await readFile(path.join(site, name + suffix)).catch(() => readFile(path.join(site, name)))).length;
    let gz = 0;
    let br = 0;
    for (const name of sent) {
      gz += await size(name, '.gz');
      br += await size(name, '.br');
    }
    // The README, or the part of it the page's hosting has moved to.
    const readmes = ['README.md', 'packaging/README.md', 'tests/README.md'];
    const texts = await Promise.all(readmes.map((n) => readFile(path.join(repoRoot, n), 'utf8').catch(() => '')));
    const m = texts.map((t) => /about ([\d,]+) kB gzipped and ([\d,]+) kB as\s+brotli/.exec(t)).find(Boolean);
    expect(m, `no first-visit sizes in the form "about N kB gzipped and M kB as brotli" in ${readmes.join(', ')}`);
    const stated = [m[1], m[2]].map((v) => Number(v.replace(/,/g, '')));
    const measured = [gz, br].map((v) => Math.round(v / 1000));
    expect(
      stated.join() === measured.join(),
      `the README says ${stated[0]} kB and ${stated[1]} kB; a first visit is ${gz} B gzipped (${measured[0]} kB) and ${br} B as brotli (${measured[1]} kB)`,
    );
    return `${sent.length} files: ${gz} B gzipped, ${br} B as brotli, as the README says (${stated[0]} kB, ${stated[1]} kB)`;
  });
} catch (error) {
  run.failed(error);
} finally {
  await run.end();
}
