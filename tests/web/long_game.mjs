// SPDX-License-Identifier: MIT
// The page left open with nobody playing, for longer than its memory once
// lasted: played in headless Chromium on virtual time, which runs the game's
// 300 ms timer as fast as the page can take it. The heap after 10·N ticks
// reaches no higher than after N, but for a small margin, the WebAssembly
// memory has not grown, and the page has not stopped.
//
//   node tests/web/long_game.mjs <app folder> [<first ticks N>]
//
// The app folder is the build's, with tela.html, tela.js and tela.wasm.
import { access } from 'node:fs/promises';
import path from 'node:path';
import { cleanupOnExit, launchChromium, serveFolder } from './lib/browser.mjs';

const args = process.argv.slice(2);
if (args.length < 1 || args.length > 2) {
  process.stderr.write('usage: node tests/web/long_game.mjs <app folder> [<first ticks N>]\n');
  process.exit(2);
}
const appDir = path.resolve(args[0]);
// Ten times this is past the 262,000 ticks at which a log that kept every
// line filled the page's 16 MiB.
const firstTicks = Number(args[1] ?? 30000);
const tickMs = 300;
// A day's log lines would take megabytes; the heap may move by much less.
const heapMargin = 256 * 1024;

const say = (line) => process.stdout.write(`web.longGame: ${line}\n`);
let server = null;
let browser = null;
const cleanup = cleanupOnExit(async () => {
  await browser?.close();
  await server?.stop();
});

/* global Tela, _malloc, _free, wasmMemory -- the page's own, where these functions run */
// Runs in the page before its own scripts: counts the timer's ticks as the
// glue posts them to the program, and keeps what the page says if it stops.
const countTicks = () => {
  const seen = { ticks: 0 };
  Object.defineProperty(window, '__telaLongGame', { value: seen });
  const hook = setInterval(() => {
    if (typeof Tela === 'undefined' || !Tela.post) {
      return;
    }
    clearInterval(hook);
    const post = Tela.post;
    Tela.post = function (event) {
      if (event.kind === Tela.kind.timer) {
        ++seen.ticks;
      }
      return post.apply(this, arguments);
    };
  }, 0);
};

// What the page holds now: the ticks so far, the size of the WebAssembly
// memory, and the top of the heap, where malloc places a block larger than any
// hole the program has left (and which it takes back at once); anything the
// page has said on stopping.
const measure = () => {
  const block = _malloc(1 << 20);
  _free(block);
  const status = document.getElementById('tela-status');
  return {
    ticks: window.__telaLongGame.ticks,
    memory: wasmMemory.buffer.byteLength,
    heapTop: block,
    stopped: status ? status.textContent : null,
  };
};

// Lets `ms` of virtual time pass, as fast as the page runs.
async function advance(cdp, ms) {
  const expired = new Promise((resolve) => cdp.once('Emulation.virtualTimeBudgetExpired', resolve));
  await cdp.send('Emulation.setVirtualTimePolicy', { policy: 'advance', budget: ms });
  await expired;
}

const started = Date.now();
let status = 0;
try {
  for (const file of ['tela.html', 'tela.js', 'tela.wasm']) {
    await access(path.join(appDir, file)).catch(() => {
      throw new Error(`the app folder ${appDir} has no ${file}: build the web preset first`);
    });
  }
  server = await serveFolder(appDir);
  browser = await launchChromium();
  const context = await browser.newContext();
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.addInitScript(countTicks);
  await page.goto(`http://127.0.0.1:${server.port}/tela.html`, { waitUntil: 'load' });
  await page.waitForSelector('canvas.tela-grid', { state: 'visible', timeout: 20000 });
  await page.waitForFunction(() => window.__telaLongGame.ticks > 0, null, { timeout: 5000 });

  const cdp = await context.newCDPSession(page);
  const playTo = async (ticks) => {
    // A tick short of the mark, so that the count lands on it whatever the
    // phase of the timer when virtual time took over.
    const now = (await page.evaluate(measure)).ticks;
    await advance(cdp, (ticks - now) * tickMs - tickMs / 2);
    return page.evaluate(measure);
  };
  const afterN = await playTo(firstTicks);
  const afterTenN = await playTo(10 * firstTicks);
  const kib = (bytes) => `${(bytes / 1024).toFixed(0)} KiB`;
  say(
    `after ${afterN.ticks} ticks: memory ${kib(afterN.memory)}, heap top ${kib(afterN.heapTop)}; ` +
      `after ${afterTenN.ticks} ticks: memory ${kib(afterTenN.memory)}, heap top ${kib(afterTenN.heapTop)} ` +
      `(${((Date.now() - started) / 1000).toFixed(1)} s)`,
  );

  const failures = [];
  const check = (ok, what) => {
    if (!ok) {
      failures.push(what);
    }
  };
  check(
    afterN.stopped === null && afterTenN.stopped === null,
    `the page stopped: ${afterTenN.stopped ?? afterN.stopped}`,
  );
  check(errors.length === 0, `the page threw: ${errors.join('; ')}`);
  check(
    afterN.ticks >= firstTicks - 1 && afterTenN.ticks >= 10 * firstTicks - 1,
    `the game ticked ${afterN.ticks} and ${afterTenN.ticks} times, not ${firstTicks} and ${10 * firstTicks}`,
  );
  check(afterTenN.memory === afterN.memory, 'the WebAssembly memory grew');
  check(
    afterTenN.heapTop <= afterN.heapTop + heapMargin,
    `the heap grew by ${kib(afterTenN.heapTop - afterN.heapTop)} between ${afterN.ticks} and ${afterTenN.ticks} ticks`,
  );
  for (const failure of failures) {
    say(`FAIL - ${failure}`);
  }
  status = failures.length === 0 ? 0 : 1;
  if (status === 0) {
    say('ok - the heap and the memory stay put over ten times the ticks');
  }
} catch (error) {
  say(`FAIL - the run itself: ${error.stack ?? error}`);
  status = 1;
} finally {
  await cleanup();
}
process.exit(status);
