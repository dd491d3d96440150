// SPDX-License-Identifier: MIT
// How the page loads in headless Chromium, when all goes well and when it
// does not: in front of the real server (scripts/serve.mjs) stands one that
// breaks what each case asks (a file missing, cut short, of the wrong kind,
// hung, a connection reset, the server killed mid-load), and the page must
// say so in one sentence with "Try again", never stay blank. Then a slow
// network with the progress bar seen, the page under its
// Content-Security-Policy, the requests of one load, a reload offline from
// the service worker's cache, and a new build picked up whole.
//
//   node tests/web/load_test.mjs <site folder>
import { cp, mkdtemp, rm, writeFile, readFile } from 'node:fs/promises';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { cleanupOnExit, launchChromium, repoRoot, serveFolder } from './lib/browser.mjs';
import { faultyServer } from './lib/faulty.mjs';

const [siteArg] = process.argv.slice(2);
if (!siteArg) {
  process.stderr.write('usage: node tests/web/load_test.mjs <site folder>\n');
  process.exit(2);
}
const site = path.resolve(siteArg);

const say = (line) => process.stdout.write(`web.load: ${line}\n`);
let failures = 0;
async function check(name, fn) {
  try {
    const detail = await fn();
    say(`ok - ${name}${detail ? `: ${detail}` : ''}`);
  } catch (error) {
    ++failures;
    say(`FAIL - ${name}: ${error.message}`);
  }
}
function expect(condition, message) {
  if (!condition) {
    throw new Error(typeof message === 'function' ? message() : message);
  }
}

// The sentences the page may say; each case names the one it must.
const sentences = {
  network: 'tela could not load: the connection to the server failed or was cut.',
  broken: 'tela could not load: the server sent a file that is missing or damaged.',
  wasm: 'tela needs WebAssembly, which this browser does not have or has turned off.',
  error: 'tela stopped because of an error.',
  slow: 'tela is taking very long to load: the connection may be slow or down.',
  waiting: 'tela is waiting for the server to hold one whole version of the game, and tries again by itself.',
  policy:
    "tela cannot run here: the server's Content-Security-Policy does not let the page run WebAssembly (it needs script-src 'self' 'wasm-unsafe-eval').",
  unrun:
    "tela could not start: none of its scripts ran. The connection may have failed, or the server's Content-Security-Policy forbids them. Try again",
  noscript: 'tela needs JavaScript and WebAssembly to run.',
  loading: 'Loading tela…',
};

// Runs before the page's scripts: keeps every sentence the page's status
// line says, in order, as it says it.
const recordSaid = () => {
  const said = [];
  Object.defineProperty(window, '__said', { value: said });
  new MutationObserver(() => {
    const text = document.getElementById('tela-status')?.textContent.trim();
    if (text && said[said.length - 1] !== text) said.push(text);
  }).observe(document, { subtree: true, childList: true, characterData: true });
  // The sentence for a loader that never ran comes by the style sheet alone.
  document.addEventListener('animationend', (e) => {
    if (e.target.id === 'tela-unrun') said.push(e.target.textContent.trim());
  });
};

// What the page shows where the game would be: its status line(s), the
// "Try again" buttons, whether the form or the loading frame is there.
const shown = (page) =>
  page.evaluate(() => {
    const frame = document.getElementById('tela-loading');
    const box = frame?.getBoundingClientRect();
    return {
      statuses: [...document.querySelectorAll('#tela-status')].map((e) => e.textContent.trim()),
      // Every sentence the frame shows, the status line's and those the
      // page says without a script.
      said: [...document.querySelectorAll('#tela-status, .tela-said')]
        .filter((e) => e.checkVisibility({ visibilityProperty: true }))
        .map((e) => e.textContent.trim()),
      again: [...document.querySelectorAll('button, a')].filter(
        (b) => b.textContent.trim() === 'Try again' && b.checkVisibility({ visibilityProperty: true }),
      ).length,
      frame: box ? [box.width, box.height] : null,
      form: !!document.querySelector('div.tela-form')?.checkVisibility(),
      text: document.body.innerText.trim(),
    };
  });

async function waitShown(page, seconds, want) {
  const deadline = Date.now() + seconds * 1000;
  let last;
  while (Date.now() < deadline) {
    last = await shown(page).catch(() => null);
    if (last && want(last)) {
      return last;
    }
    await sleep(100);
  }
  throw new Error(`within ${seconds} s the page showed ${JSON.stringify(last)}`);
}

// --- The run ------------------------------------------------------------------------

let real = null;
let browser = null;
const servers = [];
const temps = [];
const cleanup = cleanupOnExit(async () => {
  await browser?.close().catch(() => {});
  for (const s of servers) await s.stop().catch(() => {});
  await real?.stop();
  for (const t of temps) await rm(t, { recursive: true, force: true });
});

try {
  real = await serveFolder(site);
  browser = await launchChromium();
  say(`serving ${site}; Chromium ${browser.version()}`);

  // Each case on a context of its own, with no service worker to answer for
  // the server. A case the page must play through names no sentence; one
  // that fails names the sentence it must end on, and the one it may say
  // while it tries again by itself (a file of another build than the page,
  // as a half-written upload leaves it). `never` names sentences that must
  // not show on the way.
  const policy = (value) => ({ 'Content-Security-Policy': value });
  const cases = [
    { what: 'tela.wasm missing (404)', fault: ['tela.wasm', 'not-found'], want: 'broken' },
    { what: 'tela.js missing (404)', fault: ['tela.js', 'not-found'], want: 'broken' },
    { what: 'tela.wasm cut short', fault: ['tela.wasm', 'cut'], want: 'broken', via: 'waiting', seconds: 45 },
    { what: 'tela.js cut short', fault: ['tela.js', 'cut'], want: 'broken', via: 'waiting', seconds: 45 },
    {
      what: 'tela.wasm served as a web page',
      fault: ['tela.wasm', 'html'],
      want: 'broken',
      via: 'waiting',
      seconds: 45,
    },
    { what: 'tela.js served as a web page', fault: ['tela.js', 'html'], want: 'broken', via: 'waiting', seconds: 45 },
    { what: "tela.wasm's connection reset mid-body", fault: ['tela.wasm', 'reset'], want: 'network' },
    { what: "tela.js's connection reset before an answer", fault: ['tela.js', 'reset-now'], want: 'network' },
    { what: 'the server killed 500 ms into tela.wasm', kill: 500, want: 'network' },
    {
      what: 'no WebAssembly in the browser',
      init: () => {
        delete window.WebAssembly;
      },
      want: 'wasm',
    },
    {
      what: 'an exception as the program starts',
      init: () => {
        HTMLCanvasElement.prototype.getContext = () => {
          throw new Error('no canvas here');
        };
      },
      want: 'error',
    },
    { what: 'tela.wasm never answers', fault: ['tela.wasm', 'hang'], want: 'slow', seconds: 30 },
    { what: 'tela.js never answers', fault: ['tela.js', 'hang'], want: 'slow', seconds: 30 },
    // Servers with older tables of types.
    ...['application/octet-stream', 'text/plain', 'text/html; charset=utf-8', 'application/x-unknown'].map((type) => ({
      what: `tela.wasm served as ${type}`,
      type: ['tela.wasm', type],
      never: ['broken', 'waiting'],
    })),
    // A host's own policy, on top of the page's.
    { what: "a host's script-src 'self'", headers: policy("script-src 'self'"), want: 'policy' },
    { what: "a host's default-src 'self'", headers: policy("default-src 'self'"), want: 'policy' },
    { what: "a host's script-src 'self' 'wasm-unsafe-eval'", headers: policy("script-src 'self' 'wasm-unsafe-eval'") },
    {
      what: "a host's default-src 'self' with script-src 'self' 'wasm-unsafe-eval'",
      headers: policy("default-src 'self'; script-src 'self' 'wasm-unsafe-eval'"),
    },
    { what: "a host's script-src 'none'", headers: policy("script-src 'none'"), want: 'unrun', seconds: 30 },
    // A loader that takes longer to come than a stalled load waits before
    // saying so: not said to be forbidden.
    {
      what: 'tela-loader.js trickling in for 11 s',
      trickle: { name: 'tela-loader.js', bytes: 400, everyMs: 270 },
      never: ['unrun'],
      seconds: 60,
    },
    // A slow load that never stalls: about 30 s of bytes arriving all along.
    {
      what: 'tela.wasm trickling in for 30 s',
      trickle: { name: 'tela.wasm', bytes: 2700, everyMs: 500 },
      never: ['slow'],
      seconds: 60,
    },
  ];
  await Promise.all(
    cases.map(async (c) => {
      const faulty = await faultyServer(real.port);
      servers.push(faulty);
      if (c.fault) faulty.faults.set(...c.fault);
      if (c.type) faulty.types.set(...c.type);
      Object.assign(faulty.headers, c.headers ?? {});
      if (c.trickle) faulty.trickle(c.trickle);
      if (c.kill) {
        faulty.killAfter(c.kill);
        faulty.trickle({ name: 'tela.wasm', bytes: 4096, everyMs: 100 });
      }
      const context = await browser.newContext({ serviceWorkers: 'block' });
      await context.addInitScript(recordSaid);
      if (c.init) await context.addInitScript(c.init);
      const page = await context.newPage();
      const started = Date.now();
      await page.goto(`http://127.0.0.1:${faulty.port}/tela.html`, { waitUntil: 'commit' });
      if (!c.want) {
        await check(`${c.what}: the game starts`, async () => {
          await page.waitForSelector('canvas.tela-grid', { timeout: (c.seconds ?? 15) * 1000 });
          const said = await page.evaluate(() => window.__said);
          const wrong = (c.never ?? []).map((k) => sentences[k]).filter((t) => said.includes(t));
          const failedOnTheWay = said.filter(
            (t) => ![sentences.loading, sentences.waiting, sentences.slow].includes(t),
          );
          expect(wrong.length === 0 && failedOnTheWay.length === 0, `on the way it said ${JSON.stringify(said)}`);
          return `the board after ${((Date.now() - started) / 1000).toFixed(1)} s; said on the way: ${JSON.stringify(said)}`;
        });
        await context.close();
        return;
      }
      await check(`${c.what}: the page says so in one sentence, with "Try again"`, async () => {
        const seen = await waitShown(
          page,
          c.seconds ?? 12,
          (s) => s.said.length === 1 && s.said[0] !== sentences.loading && s.said[0] !== sentences[c.via],
        );
        expect(
          seen.said[0] === sentences[c.want],
          `it says ${JSON.stringify(seen.said)}, expected ${JSON.stringify(sentences[c.want])}`,
        );
        expect(seen.again === 1, `${seen.again} "Try again" buttons or links`);
        expect(
          !seen.form && seen.frame && seen.frame[0] > 100 && seen.frame[1] > 100,
          `the frame: ${JSON.stringify(seen)}`,
        );
        expect(!/ASSERTIONS|both async and sync/.test(seen.text), `technical text on the page: ${seen.text}`);
        const said = c.want === 'unrun' ? [] : await page.evaluate(() => window.__said);
        const other = said.filter((t) => ![sentences.loading, sentences[c.via], sentences[c.want]].includes(t));
        expect(other.length === 0, `on the way it said ${JSON.stringify(said)}`);
        const via = c.via && said.includes(sentences[c.via]) ? ` after "${sentences[c.via]}"` : '';
        return `"${seen.said[0]}"${via}, ${((Date.now() - started) / 1000).toFixed(1)} s in`;
      });
      if (c.fault && c.fault[1] === 'not-found' && c.fault[0] === 'tela.wasm') {
        await check('"Try again" once the file is back starts the game', async () => {
          faulty.faults.clear();
          await Promise.all([page.waitForEvent('load'), page.click('text=Try again')]);
          await page.waitForSelector('canvas.tela-grid', { timeout: 15000 });
          return 'the board is there';
        });
      }
      await context.close();
    }),
  );

  await check('with JavaScript off the page says it needs JavaScript, and nothing else', async () => {
    const context = await browser.newContext({ serviceWorkers: 'block', javaScriptEnabled: false });
    const page = await context.newPage();
    await page.goto(`http://127.0.0.1:${real.port}/tela.html`);
    const first = await shown(page);
    // Past the time after which a page whose scripts never ran says so.
    await sleep(21000);
    const later = await shown(page);
    await context.close();
    for (const s of [first, later]) {
      expect(
        s.said.join('|') === sentences.noscript && s.text === sentences.noscript,
        `the page shows ${JSON.stringify(s)}`,
      );
    }
    return `"${later.text}", at the start and 21 s later`;
  });

  // --- Errors: only the game's own stop it ------------------------------------
  await check(
    "another script's error or rejection leaves the game playing; the game's own stops it, its sentence over the board, which stays where it was",
    async () => {
      const context = await browser.newContext({ serviceWorkers: 'block' });
      // Counts the game's ticks: each arms a timer for the next.
      await context.addInitScript(() => {
        let ticks = 0;
        Object.defineProperty(window, '__ticks', { get: () => ticks });
        const real = window.setTimeout;
        window.setTimeout = function (callback, delay, ...rest) {
          if (delay > 100 && delay <= 400) ++ticks;
          return real.call(window, callback, delay, ...rest);
        };
      });
      const page = await context.newPage();
      await page.goto(`http://127.0.0.1:${real.port}/tela.html`);
      await page.waitForSelector('canvas.tela-grid', { timeout: 15000 });
      const look = () =>
        page.evaluate(() => {
          const canvas = document.querySelector('canvas.tela-grid')?.getBoundingClientRect();
          const over = document.getElementById('tela-loading');
          return {
            ticks: window.__ticks,
            canvas: canvas ? [canvas.left, canvas.top, canvas.width, canvas.height].join() : null,
            stopped: over ? over.textContent.trim() : null,
            over: over
              ? (({ left, top, right, bottom }) => [left, top, right, bottom].join())(over.getBoundingClientRect())
              : null,
            root: (({ left, top, right, bottom }) => [left, top, right, bottom].join())(
              document.getElementById('tela').getBoundingClientRect(),
            ),
          };
        });
      // As a bookmarklet or a user script runs code in the page.
      const foreign = [
        [
          'an uncaught error',
          () =>
            setTimeout(() => {
              throw new Error('a user script failed');
            }),
        ],
        [
          'an unhandled rejection',
          () => {
            Promise.reject(new Error('a bookmarklet failed'));
          },
        ],
        [
          'a rejection that is not an Error',
          () => {
            Promise.reject('no reason');
          },
        ],
      ];
      const seen = [];
      for (const [what, fn] of foreign) {
        const before = await look();
        await page.evaluate(fn);
        await sleep(1200);
        const after = await look();
        expect(
          after.stopped === null && after.canvas === before.canvas && after.ticks > before.ticks + 1,
          `after ${what} from another script: ${JSON.stringify({ before, after })}`,
        );
        seen.push(`${what}: ${after.ticks - before.ticks} ticks on`);
      }
      const before = await look();
      await page.evaluate(() => {
        const real = CanvasRenderingContext2D.prototype.fillRect;
        CanvasRenderingContext2D.prototype.fillRect = function () {
          CanvasRenderingContext2D.prototype.fillRect = real;
          throw new Error('the canvas failed');
        };
      });
      await sleep(1200);
      const after = await look();
      await context.close();
      expect(
        after.stopped === `${sentences.error}Try again`,
        `after an error in the game's drawing: ${JSON.stringify(after)}`,
      );
      expect(
        after.canvas === before.canvas && after.over === after.root,
        `the board moved or the sentence is not over it: ${JSON.stringify({ before, after })}`,
      );
      return `${seen.join('; ')}; the game's own drawing error: "${sentences.error}" over the form, the board still at ${after.canvas}`;
    },
  );

  // --- A slow network: the frame and the progress bar, then the board -----------
  await check(
    "on a slow network the form's frame and a progress bar show, filling, until the board comes",
    async () => {
      const context = await browser.newContext({ serviceWorkers: 'block' });
      await context.addInitScript(() => {
        const seen = [];
        Object.defineProperty(window, '__progress', { value: seen });
        const look = () => {
          const bar = document.getElementById('tela-progress');
          const frame = document.getElementById('tela-loading')?.getBoundingClientRect();
          if (bar)
            seen.push({
              t: performance.now(),
              value: bar.value,
              max: bar.max,
              frame: frame ? [frame.width, frame.height] : null,
            });
          if (!document.querySelector('canvas.tela-grid')) setTimeout(look, 20);
        };
        document.addEventListener('DOMContentLoaded', look);
      });
      const page = await context.newPage();
      const cdp = await context.newCDPSession(page);
      await cdp.send('Network.enable');
      // About DevTools' "3G": 400 ms of latency, 50 kB/s down.
      await cdp.send('Network.emulateNetworkConditions', {
        offline: false,
        latency: 400,
        downloadThroughput: 50 * 1024,
        uploadThroughput: 50 * 1024,
      });
      await page.goto(`http://127.0.0.1:${real.port}/tela.html`);
      await page.waitForSelector('canvas.tela-grid', { timeout: 60000 });
      const seen = await page.evaluate(() => window.__progress);
      await context.close();
      const partway = seen.filter((s) => s.value > 0 && s.value < s.max);
      expect(
        seen.length > 0 && seen[0].frame && seen[0].frame.join() === '482,439',
        `the first look: ${JSON.stringify(seen[0])}`,
      );
      expect(
        partway.length >= 2,
        `the bar was seen part-filled ${partway.length} times: ${JSON.stringify(seen.filter((_, i) => i % 10 === 0).slice(0, 12))}`,
      );
      const values = partway.map((s) => s.value);
      expect(
        values.every((v, i) => i === 0 || v >= values[i - 1]),
        'the bar went back',
      );
      return `the 482 x 439 frame from ${seen[0].t.toFixed(0)} ms, the bar part-filled ${partway.length} times (${values[0]} to ${values[values.length - 1]} of ${seen[0].max} bytes), then the board`;
    },
  );

  // --- One load, the service worker, offline, a new build ---------------------------
  const copy = await mkdtemp(path.join(tmpdir(), 'tela-site-'));
  temps.push(copy);
  await cp(site, copy, { recursive: true });
  const requests = [];
  const served = await serveFolder(copy, { log: (line) => requests.push(line) });
  servers.push(served);
  const origin = `http://127.0.0.1:${served.port}`;
  const context = await browser.newContext();
  await context.addInitScript(() => {
    const violations = [];
    Object.defineProperty(window, '__violations', { value: violations });
    document.addEventListener('securitypolicyviolation', (e) =>
      violations.push(`${e.violatedDirective} ${e.blockedURI}`),
    );
  });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await check(
    "the first load plays under the page's Content-Security-Policy, tela.wasm sent once, and the service worker keeps the files",
    async () => {
      await page.goto(`${origin}/tela.html`);
      await page.waitForSelector('canvas.tela-grid', { timeout: 15000 });
      const version = await page.evaluate(() => document.documentElement.dataset.telaVersion);
      // Once the worker is active, its cache holds every file of the page.
      const deadline = Date.now() + 15000;
      let cached;
      for (;;) {
        cached = await page.evaluate(async (v) => {
          const ready = (await navigator.serviceWorker.getRegistration())?.active;
          const names = await caches.keys();
          // Named after the worker's scope, the page's folder.
          const mine = `tela ${new URL('./', location.href).href} ${v}`;
          const kept = names.includes(mine) ? (await (await caches.open(mine)).keys()).length : 0;
          return ready && kept >= 14 ? names.map((n) => `${n} (${kept} files)`) : null;
        }, version);
        if (cached) break;
        expect(Date.now() < deadline, 'the service worker was not active with the files kept within 15 s');
        await sleep(100);
      }
      const violations = await page.evaluate(() => window.__violations);
      const csp = await page.evaluate(
        () => document.querySelector('meta[http-equiv="Content-Security-Policy"]')?.content ?? '',
      );
      expect(
        violations.length === 0 && errors.length === 0,
        `violations ${JSON.stringify(violations)}, errors ${JSON.stringify(errors)}`,
      );
      expect(
        /script-src 'self' 'wasm-unsafe-eval'/.test(csp) &&
          /object-src 'none'/.test(csp) &&
          /base-uri 'none'/.test(csp),
        `the policy: ${csp}`,
      );
      const wasm = requests.filter((r) => /^GET \/tela\.wasm/.test(r));
      const sent = wasm.filter((r) => / 200( |$)/.test(r));
      expect(
        sent.length === 1,
        `tela.wasm was asked for ${wasm.length} times, sent whole ${sent.length} times: ${wasm.join(', ')}`,
      );
      return `cache ${cached.join(', ')}; tela.wasm asked for ${wasm.length} times (${wasm.map((r) => r.split(' ').slice(2).join(' ')).join(', ')}), sent once; no policy violation`;
    },
  );
  await check("a reload with no network starts the game from the service worker's cache", async () => {
    await context.setOffline(true);
    await page.reload();
    await page.waitForSelector('canvas.tela-grid', { timeout: 15000 });
    const controlled = await page.evaluate(() => !!navigator.serviceWorker.controller);
    expect(controlled, 'the offline page has no service worker');
    await context.setOffline(false);
    return 'the board is there, offline';
  });
  await check('a new build is picked up whole at the next start, and the old cache goes', async () => {
    const before = await page.evaluate(() => document.documentElement.dataset.telaVersion);
    await writeFile(
      path.join(copy, 'tela.js'),
      `${await readFile(path.join(copy, 'tela.js'), 'utf8')}\n// another build\n`,
    );
    execFileSync(process.execPath, [path.join(repoRoot, 'app/web/site.mjs'), copy, path.join(repoRoot, 'app/web')]);
    const after = (await readFile(path.join(copy, 'tela.html'), 'utf8')).match(/data-tela-version="([0-9a-f]+)"/)[1];
    expect(after !== before, 'the new build has the old version');
    // The start that finds the new build installs it; the one after runs it.
    await page.reload();
    const deadline = Date.now() + 15000;
    const scoped = `tela ${origin}/ ${after}`;
    while ((await page.evaluate(async () => (await caches.keys()).join())) !== scoped) {
      expect(Date.now() < deadline, "the new build's cache was not the only one within 15 s");
      await sleep(100);
    }
    await page.reload();
    await page.waitForSelector('canvas.tela-grid', { timeout: 15000 });
    const now = await page.evaluate(async () => ({
      version: document.documentElement.dataset.telaVersion,
      scripts: performance
        .getEntriesByType('resource')
        .map((e) => new URL(e.name).pathname + new URL(e.name).search)
        .filter((n) => /tela\.(js|wasm)/.test(n)),
      js: await (await fetch(`tela.js?v=${document.documentElement.dataset.telaVersion}`)).text(),
      caches: await caches.keys(),
    }));
    expect(now.version === after, `the page is of version ${now.version}, the new build is ${after}`);
    expect(
      now.scripts.length === 2 && now.scripts.every((n) => n.endsWith(`?v=${after}`)),
      `the page's files: ${now.scripts.join(', ')}`,
    );
    expect(now.js.includes('// another build'), 'tela.js of the new version is the old one');
    expect(now.caches.join() === scoped, `caches: ${now.caches.join(', ')}`);
    return `version ${before} then ${after}: page, tela.js and tela.wasm all of it, one cache left`;
  });
  await context.close();
} catch (error) {
  ++failures;
  say(`FAIL - the run itself: ${error.stack ?? error}`);
} finally {
  await cleanup();
}
say(failures === 0 ? 'all passed' : `${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
