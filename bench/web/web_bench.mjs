// SPDX-License-Identifier: MIT
// Figures of the web page, each beside its floor taken the same way in the
// same run. Nothing here passes or fails.
//
//   node bench/web/web_bench.mjs <site folder> [--samples N] [--cpu-seconds S] [--json FILE]
//
// - the bytes of every file the first load fetches, the service worker and
//   what it keeps included: as the server sent them (its .br copies, which
//   Chromium takes) and each gzipped at level 9, as a server with gzip alone
//   would send them;
// - navigation to first paint in headless Chromium, the game's page against
//   bench/web/bare.html (the same page frame with one canvas of the grid's size
//   and nothing else), loaded in turn, N of each (default 15), medians, on the
//   loopback address and again on DevTools' "slow 4G" (562.5 ms of round trip,
//   1.44 Mbit/s down; N / 2 of each): the game's first paint is its frame and
//   progress bar, beside the bare page's canvas; then the board, beside when
//   the last byte of tela.wasm arrived;
// - the page's CPU while it plays, S seconds (default 30), against the bare
//   page's, which redraws two cells and a label every 300 ms, over the same time;
//   and again with the sound on (Shift+F8), its cues made by Web Audio.
//
// The site folder and bench/web are served by scripts/serve.mjs, in this
// process, on the loopback address; Chromium is the system's, as in the tests.
import { readFile, readdir } from 'node:fs/promises';
import { writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import { gzipSync, constants as zlibConstants } from 'node:zlib';
import { cleanupOnExit, launchChromium, serveFolder } from '../../tests/web/lib/browser.mjs';

const benchDir = path.dirname(fileURLToPath(import.meta.url));

function parseArgs(argv) {
  const options = { app: null, samples: 15, cpuSeconds: 30, json: null };
  for (let i = 0; i < argv.length; ++i) {
    const arg = argv[i];
    const value = () => {
      const v = argv[++i];
      if (v === undefined) {
        throw new Error(`${arg} wants a value`);
      }
      return v;
    };
    if (arg === '--samples') options.samples = Number(value());
    else if (arg === '--cpu-seconds') options.cpuSeconds = Number(value());
    else if (arg === '--json') options.json = value();
    else if (!arg.startsWith('--') && options.app === null) options.app = path.resolve(arg);
    else throw new Error(`unknown argument ${arg}`);
  }
  if (options.app === null || !(options.samples >= 1) || !(options.cpuSeconds > 0)) {
    throw new Error('usage: node bench/web/web_bench.mjs <site folder> [--samples N] [--cpu-seconds S] [--json FILE]');
  }
  return options;
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const fmt = (v, digits = 1) => (v === null || Number.isNaN(v) ? 'n/a' : v.toFixed(digits));

// --- Sizes ----------------------------------------------------------------------------

// One first load with the service worker let in, until it has kept every
// file: what the server sent, from its log.
async function firstLoadBytes(browser, site) {
  const sent = [];
  const server = await serveFolder(site, { log: (line) => sent.push(line) });
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  try {
    const page = await context.newPage();
    await page.goto(`http://127.0.0.1:${server.port}/tela.html`, { waitUntil: 'load' });
    await page.waitForSelector('canvas.tela-grid', { state: 'visible' });
    await page.waitForFunction(
      async () => {
        const v = document.documentElement.dataset.telaVersion;
        return (await caches.has(`tela-${v}`)) && (await (await caches.open(`tela-${v}`)).keys()).length >= 12;
      },
      null,
      { timeout: 30000, polling: 200 },
    );
    await sleep(500);
  } finally {
    await context.close();
    await server.stop();
  }
  const rows = new Map();
  for (const line of sent) {
    const [method, url, status, bytes, encoding] = line.split(' ');
    if (method !== 'GET' || status !== '200') {
      continue;
    }
    const name = decodeURIComponent(url.split('?')[0]).replace(/^\/+/, '');
    const file = await readFile(path.join(site, name));
    const row = rows.get(name) ?? {
      name,
      requests: 0,
      raw: file.length,
      sent: 0,
      gzip: gzipSync(file, { level: zlibConstants.Z_BEST_COMPRESSION }).length,
      encoding: encoding ?? 'none',
    };
    row.requests += 1;
    row.sent += Number(bytes);
    rows.set(name, row);
  }
  const list = [...rows.values()].sort((a, b) => b.raw - a.raw);
  const total = (key) => list.reduce((n, r) => n + r[key] * (key === 'sent' ? 1 : r.requests), 0);
  list.push({
    name: 'all the first load fetched',
    requests: list.reduce((n, r) => n + r.requests, 0),
    raw: total('raw'),
    sent: total('sent'),
    gzip: total('gzip'),
    encoding: '',
  });
  return { rows: list, log: sent };
}

// --- First paint ----------------------------------------------------------------------

// Runs in both pages before anything of theirs, and watches the page's first
// canvas from the first animation frame on: first paint is the timestamp of
// the first frame whose rAF finds that canvas drawn, that is no longer of one
// colour (a new canvas is all transparent, or all black without alpha), in ms
// after navigation start. The frame that follows shows it. The browser's own
// first-contentful-paint is kept beside it. Reading the canvas back costs the
// same in both pages, and only until it is found drawn.
const paintProbe = () => {
  const probe = { drawn: null, fcp: null };
  Object.defineProperty(window, '__benchPaint', { value: probe });
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) {
      if (entry.name === 'first-contentful-paint') {
        probe.fcp = entry.startTime;
      }
    }
  }).observe({ type: 'paint', buffered: true });
  let scratch = null;
  const frame = (timestamp) => {
    const canvas = document.querySelector('canvas');
    if (canvas && canvas.width > 0 && canvas.height > 0) {
      if (!scratch || scratch.canvas.width !== canvas.width || scratch.canvas.height !== canvas.height) {
        scratch = new OffscreenCanvas(canvas.width, canvas.height).getContext('2d', { willReadFrequently: true });
      }
      scratch.clearRect(0, 0, canvas.width, canvas.height);
      scratch.drawImage(canvas, 0, 0);
      const pixels = new Uint32Array(scratch.getImageData(0, 0, canvas.width, canvas.height).data.buffer);
      const first = pixels[0];
      for (let i = 1; i < pixels.length; ++i) {
        if (pixels[i] !== first) {
          probe.drawn = timestamp;
          return;
        }
      }
    }
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
};

// DevTools' "slow 4G": 562.5 ms of round trip, 1.44 Mbit/s down, 675 kbit/s up.
const profiles = {
  loopback: null,
  'slow 4G': { offline: false, latency: 562.5, downloadThroughput: 1.44e6 / 8, uploadThroughput: 675e3 / 8 },
};

async function firstPaintOnce(browser, url, network) {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 }, serviceWorkers: 'block' });
  try {
    await context.addInitScript(paintProbe);
    const page = await context.newPage();
    if (network) {
      const cdp = await context.newCDPSession(page);
      await cdp.send('Network.enable');
      await cdp.send('Network.emulateNetworkConditions', network);
    }
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(url, { waitUntil: 'load' });
    await page.waitForFunction(() => window.__benchPaint.drawn !== null, null, { timeout: 60000 });
    // first-contentful-paint is reported a frame or two after the paint.
    await page.waitForFunction(() => window.__benchPaint.fcp !== null, null, { timeout: 3000 }).catch(() => {});
    const result = await page.evaluate(() => {
      const nav = performance.getEntriesByType('navigation')[0];
      const wasm = performance.getEntriesByType('resource').find((e) => /tela\.wasm/.test(e.name));
      return {
        ...window.__benchPaint,
        responseEnd: nav.responseEnd,
        load: nav.loadEventEnd || null,
        wasmEnd: wasm ? wasm.responseEnd : null,
      };
    });
    if (errors.length > 0) {
      throw new Error(`${url}: ${errors.join('; ')}`);
    }
    return result;
  } finally {
    await context.close();
  }
}

async function firstPaint(browser, gameUrl, bareUrl, samples, network) {
  const runs = { game: [], bare: [] };
  // One load of each first, not counted: the browser's own start-up (its
  // network service, the first renderer) would land on whichever page came first.
  await firstPaintOnce(browser, gameUrl, network);
  await firstPaintOnce(browser, bareUrl, network);
  for (let i = 0; i < samples; ++i) {
    // In turn, and which goes first alternates, so that a slow spell of the
    // machine falls on both.
    const order = i % 2 === 0 ? ['game', 'bare'] : ['bare', 'game'];
    for (const which of order) {
      runs[which].push(await firstPaintOnce(browser, which === 'game' ? gameUrl : bareUrl, network));
    }
  }
  const summary = (list) => ({
    drawn: median(list.map((r) => r.drawn)),
    afterWasm: list.every((r) => r.wasmEnd !== null) ? median(list.map((r) => r.drawn - r.wasmEnd)) : null,
    fcp: list.every((r) => r.fcp !== null) ? median(list.map((r) => r.fcp)) : null,
    drawnRange: [Math.min(...list.map((r) => r.drawn)), Math.max(...list.map((r) => r.drawn))],
  });
  return { game: summary(runs.game), bare: summary(runs.bare), runs };
}

// --- CPU while playing ----------------------------------------------------------------

const clockTicks = 100; // USER_HZ: /proc's utime and stime count hundredths of a second on Linux.

// CPU seconds of every process of the browser (the browser, its GPU and
// utility processes, the renderers), from /proc: utime + stime, which count
// the threads that have ended too. Split into renderers and the rest.
async function browserTreeCpu(rootPid) {
  const children = new Map();
  const info = new Map();
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) {
      continue;
    }
    try {
      const stat = await readFile(`/proc/${entry}/stat`, 'latin1');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const ppid = Number(fields[1]);
      const cpu = (Number(fields[11]) + Number(fields[12])) / clockTicks;
      info.set(Number(entry), { ppid, cpu });
      children.set(ppid, [...(children.get(ppid) ?? []), Number(entry)]);
    } catch {
      // Gone since the listing.
    }
  }
  let renderers = 0;
  let all = 0;
  const stack = [rootPid];
  while (stack.length > 0) {
    const pid = stack.pop();
    const me = info.get(pid);
    if (me) {
      all += me.cpu;
      const cmdline = await readFile(`/proc/${pid}/cmdline`, 'latin1').catch(() => '');
      if (cmdline.includes('--type=renderer')) {
        renderers += me.cpu;
      }
    }
    stack.push(...(children.get(pid) ?? []));
  }
  return { renderers, all };
}

async function cpuWhilePlaying(browser, browserPid, url, seconds, isGame, sound = false) {
  for (let attempt = 1; attempt <= 3; ++attempt) {
    const context = await browser.newContext({ viewport: { width: 800, height: 600 }, serviceWorkers: 'block' });
    try {
      const page = await context.newPage();
      await page.goto(url, { waitUntil: 'load' });
      await page.waitForSelector('canvas', { state: 'visible' });
      if (sound) {
        await page.keyboard.press('Shift+F8');
      }
      await sleep(2000);
      const cdp = await context.newCDPSession(page);
      await cdp.send('Performance.enable');
      const metrics = async () =>
        Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
      const m0 = await metrics();
      const p0 = await browserTreeCpu(browserPid);
      const t0 = performance.now();
      await sleep(seconds * 1000);
      const m1 = await metrics();
      const p1 = await browserTreeCpu(browserPid);
      const elapsed = (performance.now() - t0) / 1000;
      // A game that ended meanwhile (the enemy cornered the player, who stands
      // still at its start) stopped its timer: measured again.
      const playing = isGame
        ? await page.evaluate(
            () => !!document.querySelector('div.tela-form') && !document.querySelector('dialog.tela-box[open]'),
          )
        : true;
      if (!playing) {
        process.stderr.write(`web_bench: the game ended during try ${attempt} of the CPU measurement; again\n`);
        continue;
      }
      const pct = (delta) => (100 * delta) / elapsed;
      return {
        seconds: elapsed,
        task: pct(m1.TaskDuration - m0.TaskDuration),
        script: pct(m1.ScriptDuration - m0.ScriptDuration),
        layoutStyle: pct(m1.LayoutDuration - m0.LayoutDuration + m1.RecalcStyleDuration - m0.RecalcStyleDuration),
        renderers: pct(p1.renderers - p0.renderers),
        browserAll: pct(p1.all - p0.all),
        attempt,
      };
    } finally {
      await context.close();
    }
  }
  throw new Error('the game ended during each of 3 tries of the CPU measurement');
}

// --- The run ---------------------------------------------------------------------------

let options;
try {
  options = parseArgs(process.argv.slice(2));
} catch (error) {
  process.stderr.write(`web_bench: ${error.message}\n`);
  process.exit(2);
}

let appServer = null;
let bareServer = null;
let browser = null;
const cleanup = cleanupOnExit(async () => {
  await browser?.close().catch(() => {});
  await appServer?.stop();
  await bareServer?.stop();
});

try {
  appServer = await serveFolder(options.app);
  bareServer = await serveFolder(benchDir);
  const gameUrl = `http://127.0.0.1:${appServer.port}/tela.html`;
  const bareUrl = `http://127.0.0.1:${bareServer.port}/bare.html`;
  browser = await launchChromium();
  const cdp = await browser.newBrowserCDPSession();
  const browserPid = (await cdp.send('SystemInfo.getProcessInfo')).processInfo.find((p) => p.type === 'browser').id;

  const out = (line) => process.stdout.write(`${line}\n`);
  out(
    `tela web benchmarks, ${new Date().toISOString().slice(0, 16).replace('T', ' ')} UTC, ${os.cpus().length} cores (${os.cpus()[0]?.model.trim()}), headless Chromium ${browser.version()}`,
  );
  out('');
  const bytes = await firstLoadBytes(browser, options.app);
  out('everything one first load fetched, the service worker and what it keeps included:');
  out('| file | requests | bytes | sent (encoding) | gzip -9 |');
  out('|---|---|---|---|---|');
  for (const r of bytes.rows) {
    out(`| ${r.name} | ${r.requests} | ${r.raw} | ${r.sent}${r.encoding ? ` (${r.encoding})` : ''} | ${r.gzip} |`);
  }
  out('');

  const paint = {};
  for (const [name, network] of Object.entries(profiles)) {
    const n = network ? Math.max(1, Math.ceil(options.samples / 2)) : options.samples;
    const p = await firstPaint(browser, gameUrl, bareUrl, n, network);
    paint[name] = { ...p, samples: n, network };
    out(`${name}: navigation to first paint, median of ${n} cold loads each, in turn:`);
    out(
      `  first paint (first-contentful-paint): tela's frame and progress bar ${fmt(p.game.fcp)} ms, bare canvas ${fmt(p.bare.fcp)} ms` +
        (p.game.fcp && p.bare.fcp ? `, ratio ${fmt(p.game.fcp / p.bare.fcp, 2)}` : ''),
    );
    out(
      `  the board drawn: ${fmt(p.game.drawn)} ms (${fmt(p.game.drawnRange[0])}–${fmt(p.game.drawnRange[1])}), ${fmt(p.game.afterWasm)} ms after the last byte of tela.wasm` +
        `${network ? ` (a round trip is ${network.latency} ms)` : ''}; the bare canvas drawn ${fmt(p.bare.drawn)} ms`,
    );
    out('');
  }

  const game = await cpuWhilePlaying(browser, browserPid, gameUrl, options.cpuSeconds, true);
  const sounding = await cpuWhilePlaying(browser, browserPid, gameUrl, options.cpuSeconds, true, true);
  const bare = await cpuWhilePlaying(browser, browserPid, bareUrl, options.cpuSeconds, false);
  out(`CPU while playing, ${options.cpuSeconds} s each, % of one core (tela / tela with sound / bare canvas):`);
  const row = (what, key) => out(`  ${what}: ${fmt(game[key], 3)} / ${fmt(sounding[key], 3)} / ${fmt(bare[key], 3)}`);
  row("the page's main thread, all its tasks (TaskDuration)", 'task');
  row('of which script and WebAssembly (ScriptDuration)', 'script');
  row('of which style and layout', 'layoutStyle');
  row('renderer processes, every thread (/proc)', 'renderers');
  row('the whole browser, every process (/proc)', 'browserAll');
  if (options.json) {
    await writeFile(options.json, `${JSON.stringify({ bytes, paint, cpu: { game, sounding, bare } }, null, 2)}\n`);
    out(`raw figures: ${options.json}`);
  }
  await cleanup();
  process.exit(0);
} catch (error) {
  process.stderr.write(`web_bench: ${error.stack ?? error}\n`);
  await cleanup();
  process.exit(1);
}
