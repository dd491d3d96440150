// SPDX-License-Identifier: MIT
// The page played in the two other engines, where they are installed:
// WebKitGTK through its WebDriver (WebKitWebDriver and MiniBrowser, on an Xvfb
// display of its own) and Firefox ESR through its own WebDriver BiDi (no
// geckodriver is packaged). In each: the start board read off a screenshot
// (the enemy's square exact, the lines silver, the player and the walls
// where they start), "a" steering the player to the wall, the score label, a
// click on "fechar" ending the game with the final score, and the requests
// of the load counted: tela.wasm sent once.
//
//   node --experimental-websocket tests/web/engines.mjs <site folder> [--only=webkit,firefox]
//
// An engine that is not installed is reported as skipped; one that is and
// fails fails the run. With neither installed the run ends with status 77,
// which ctest counts as skipped.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { decodePng } from './lib/png.mjs';
import { Reader, cellAt, enemyCells, find, readBoard, startText } from './lib/board.mjs';
import { serveFolder } from './lib/browser.mjs';

const args = process.argv.slice(2);
const site = path.resolve(args.find((a) => !a.startsWith('--')) ?? '');
const only = (args.find((a) => a.startsWith('--only='))?.slice(7) ?? 'webkit,firefox').split(',');
const say = (line) => process.stdout.write(`web.engines: ${line}\n`);
let failures = 0;
const children = [];
const temps = [];

function expect(condition, message) {
  if (!condition) {
    throw new Error(typeof message === 'function' ? message() : message);
  }
}

async function freePort() {
  const server = createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

function start(command, argv, env = {}) {
  const child = spawn(command, argv, { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  children.push(child);
  child.output = '';
  child.stdout.on('data', (d) => (child.output += d));
  child.stderr.on('data', (d) => (child.output += d));
  return child;
}

async function until(what, seconds, probe, everyMs = 100) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const value = await probe().catch(() => null);
    if (value) {
      return value;
    }
    if (Date.now() > deadline) {
      throw new Error(`${what} did not happen within ${seconds} s`);
    }
    await sleep(everyMs);
  }
}

// --- The two drivers, behind one small interface ------------------------------------

// WebDriver over HTTP, as WebKitWebDriver speaks it.
class ClassicDriver {
  constructor(base) {
    this.base = base;
  }
  async call(method, route, body) {
    const res = await fetch(`${this.base}${route}`, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await res.json();
    if (!res.ok) {
      throw new Error(`${method} ${route}: ${JSON.stringify(json.value ?? json).slice(0, 300)}`);
    }
    return json.value;
  }
  async open(capabilities) {
    const value = await this.call('POST', '/session', { capabilities: { alwaysMatch: capabilities } });
    this.session = `/session/${value.sessionId}`;
    this.version = `${value.capabilities.browserName} ${value.capabilities.browserVersion}`;
  }
  navigate(url) {
    return this.call('POST', `${this.session}/url`, { url });
  }
  evaluate(body) {
    return this.call('POST', `${this.session}/execute/async`, {
      script: `const done = arguments[arguments.length - 1]; (async () => { ${body} })().then(done, (e) => done({ error: String(e) }));`,
      args: [],
    });
  }
  // The grid's element itself: WebDriver cuts the shot to it.
  async screenshot() {
    const element = await this.call('POST', `${this.session}/element`, {
      using: 'css selector',
      value: 'canvas.tela-grid',
    });
    const id = Object.values(element)[0];
    return Buffer.from(await this.call('GET', `${this.session}/element/${id}/screenshot`), 'base64');
  }
  key(value) {
    return this.call('POST', `${this.session}/actions`, {
      actions: [
        {
          type: 'key',
          id: 'keyboard',
          actions: [
            { type: 'keyDown', value },
            { type: 'keyUp', value },
          ],
        },
      ],
    });
  }
  click(x, y) {
    return this.call('POST', `${this.session}/actions`, {
      actions: [
        {
          type: 'pointer',
          id: 'mouse',
          parameters: { pointerType: 'mouse' },
          actions: [
            { type: 'pointerMove', x: Math.round(x), y: Math.round(y) },
            { type: 'pointerDown', button: 0 },
            { type: 'pointerUp', button: 0 },
          ],
        },
      ],
    });
  }
  async close() {
    if (this.session) {
      await this.call('DELETE', this.session).catch(() => {});
    }
  }
}

// WebDriver BiDi over a WebSocket, as Firefox speaks it.
class BidiDriver {
  constructor(url) {
    this.url = url;
    this.next = 1;
    this.waiting = new Map();
  }
  async connect() {
    this.socket = new WebSocket(this.url);
    await new Promise((resolve, reject) => {
      this.socket.onopen = resolve;
      this.socket.onerror = () => reject(new Error(`cannot connect to ${this.url}`));
    });
    this.socket.onmessage = (event) => {
      const message = JSON.parse(event.data);
      const waiter = this.waiting.get(message.id);
      if (waiter) {
        this.waiting.delete(message.id);
        if (message.type === 'error') waiter.reject(new Error(`${message.error}: ${message.message}`));
        else waiter.resolve(message.result);
      }
    };
  }
  call(method, params) {
    const id = this.next++;
    this.socket.send(JSON.stringify({ id, method, params }));
    return new Promise((resolve, reject) => this.waiting.set(id, { resolve, reject }));
  }
  async open() {
    const session = await this.call('session.new', { capabilities: {} });
    this.version = `${session.capabilities.browserName} ${session.capabilities.browserVersion}`;
    const tree = await this.call('browsingContext.getTree', {});
    this.context = tree.contexts[0].context;
  }
  navigate(url) {
    return this.call('browsingContext.navigate', { context: this.context, url, wait: 'complete' });
  }
  async evaluate(body) {
    const result = await this.call('script.evaluate', {
      expression: `(async () => JSON.stringify(await (async () => { ${body} })()))()`,
      target: { context: this.context },
      awaitPromise: true,
    });
    if (result.type === 'exception') {
      throw new Error(result.exceptionDetails.text);
    }
    return JSON.parse(result.result.value ?? 'null');
  }
  async screenshot(rect) {
    const shot = await this.call('browsingContext.captureScreenshot', {
      context: this.context,
      clip: { type: 'box', x: rect.x, y: rect.y, width: rect.width, height: rect.height },
    });
    return Buffer.from(shot.data, 'base64');
  }
  key(value) {
    return this.call('input.performActions', {
      context: this.context,
      actions: [
        {
          type: 'key',
          id: 'keyboard',
          actions: [
            { type: 'keyDown', value },
            { type: 'keyUp', value },
          ],
        },
      ],
    });
  }
  click(x, y) {
    return this.call('input.performActions', {
      context: this.context,
      actions: [
        {
          type: 'pointer',
          id: 'mouse',
          parameters: { pointerType: 'mouse' },
          actions: [
            { type: 'pointerMove', x: Math.round(x), y: Math.round(y) },
            { type: 'pointerDown', button: 0 },
            { type: 'pointerUp', button: 0 },
          ],
        },
      ],
    });
  }
  async close() {
    await this.call('session.end', {}).catch(() => {});
    this.socket?.close();
  }
}

// --- One game in one engine ----------------------------------------------------------

async function play(name, driver, origin, requests) {
  const check = async (what, fn) => {
    try {
      say(`ok - ${name}: ${what}: ${await fn()}`);
    } catch (error) {
      ++failures;
      say(`FAIL - ${name}: ${what}: ${error.message}`);
      error.counted = true;
      throw error;
    }
  };
  const canvasRect = () =>
    driver.evaluate(`
    const c = document.querySelector('canvas.tela-grid');
    if (!c) return null;
    const r = c.getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height, dpr: devicePixelRatio };`);
  const board = async () => {
    const rect = await canvasRect();
    return readBoard(decodePng(await driver.screenshot(rect)), Number.isInteger(rect.dpr) ? rect.dpr : undefined);
  };
  let reader;
  await check('the page loads and shows the start board, the enemy exact and the lines silver', async () => {
    await driver.navigate(`${origin}/tela.html`);
    const first = await until(
      'the board',
      30,
      async () => {
        const b = await board();
        return cellAt(b, 10, 0).inkCount > 0 && cellAt(b, 9, 0).inkCount > 0 && b;
      },
      200,
    );
    reader = new Reader({ P: cellAt(first, 10, 0), '*': cellAt(first, 9, 0), X: cellAt(first, 5, 0) });
    const texts = reader.texts(first);
    const { full, partial } = enemyCells(first);
    expect(
      full.length === 1 && partial.length === 0 && first.purpleOutside === 0,
      `enemy squares: ${full.length} whole, ${partial.length} in part, ${first.purpleOutside} px outside`,
    );
    expect(
      first.badLines === 0,
      `${first.badLines} of ${first.lineSamples} line pixels are not silver: ${first.firstBadLines.join(', ')}`,
    );
    const walls = [];
    for (let r = 0; r < 18; ++r) {
      for (let c = 0; c < 20; ++c) {
        if ((startText(c, r) === 'X') !== (texts[r][c] === 'X')) walls.push(`(${c},${r}) ${texts[r][c]}`);
      }
    }
    expect(walls.length === 0, `walls not where they start: ${walls.join(' ')}`);
    expect(find(texts, 'P').join(';') === '10,0', `the player at ${find(texts, 'P').join(';')}`);
    return `enemy at (${full[0].col},${full[0].row}), ${first.lineSamples} line pixels silver, walls and player in place`;
  });
  await check('"a" walks the player to the wall at (5,0), and the label counts', async () => {
    await driver.key('a');
    await until('the player at (6,0)', 10, async () => find(reader.texts(await board()), 'P').join(';') === '6,0', 200);
    const label = await driver.evaluate(`return document.querySelector('span.tela-label').textContent;`);
    expect(/^-?\d+$/.test(label), `the label shows ${JSON.stringify(label)}`);
    return `the player at (6,0), the label ${label}`;
  });
  await check('a click on "fechar" ends the game with the final score', async () => {
    const b = await driver.evaluate(
      `const r = document.querySelector('button.tela-button').getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`,
    );
    await driver.click(b.x, b.y);
    const ended = await until('the end line', 10, () =>
      driver.evaluate(`return document.querySelector('p.tela-ended')?.textContent ?? null;`),
    );
    expect(
      /Final score: -?\d+\./.test(ended) &&
        !(await driver.evaluate(`return !!document.querySelector('div.tela-form');`)),
      `the end: ${ended}`,
    );
    return JSON.stringify(ended);
  });
  await check('one load fetched tela.wasm once', async () => {
    const page = await driver.evaluate(
      `return performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname).filter((p) => p.endsWith('tela.wasm')).length;`,
    );
    const wasm = requests.filter((r) => /^GET \/tela\.wasm/.test(r));
    const whole = wasm.filter((r) => / 200( |$)/.test(r));
    expect(
      page === 1 && whole.length === 1,
      `the page fetched it ${page} times; the server sent it whole ${whole.length} times: ${wasm.join(', ')}`,
    );
    return `${requests.length} requests in all; tela.wasm asked for ${wasm.length} times (${wasm.map((r) => r.split(' ').slice(2).join(' ')).join(', ')}), sent whole once`;
  });
}

// --- The engines ---------------------------------------------------------------------

async function webkit(origin, requests) {
  const driverBinary = '/usr/bin/WebKitWebDriver';
  const browser = [
    '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser',
    '/usr/libexec/webkit2gtk-4.1/MiniBrowser',
  ].find(existsSync);
  if (!existsSync(driverBinary) || !browser || !existsSync('/usr/bin/Xvfb')) {
    say('skip - webkit: WebKitWebDriver, MiniBrowser or Xvfb is not installed (scripts/setup.sh --web installs them)');
    return false;
  }
  let display = 110;
  while (existsSync(`/tmp/.X${display}-lock`) || existsSync(`/tmp/.X11-unix/X${display}`)) ++display;
  const xvfb = start('Xvfb', [`:${display}`, '-screen', '0', '1280x1024x24', '-nolisten', 'tcp']);
  await until('the Xvfb display', 10, async () => existsSync(`/tmp/.X11-unix/X${display}`));
  const runtime = await mkdtemp(path.join(tmpdir(), 'tela-webkit-'));
  temps.push(runtime);
  const port = await freePort();
  const env = { DISPLAY: `:${display}`, XDG_RUNTIME_DIR: runtime, WEBKIT_DISABLE_COMPOSITING_MODE: '1' };
  const server = start(driverBinary, [`--port=${port}`, '--host=127.0.0.1'], env);
  const driver = new ClassicDriver(`http://127.0.0.1:${port}`);
  try {
    await until('WebKitWebDriver', 15, async () => (await driver.call('GET', '/status')).ready);
    await driver.open({
      browserName: 'MiniBrowser',
      'webkitgtk:browserOptions': { binary: browser, args: ['--automation', '--geometry=900x700'] },
    });
    say(`webkit: ${driver.version}`);
    await play('webkit', driver, origin, requests);
    return true;
  } catch (error) {
    say(`webkit: the driver said: ${server.output.slice(-600)}`);
    throw error;
  } finally {
    await driver.close();
    server.kill();
    xvfb.kill();
  }
}

async function firefox(origin, requests) {
  const binary = ['/usr/bin/firefox-esr', '/usr/bin/firefox'].find(existsSync);
  if (!binary) {
    say('skip - firefox: Firefox ESR is not installed (scripts/setup.sh --web installs it)');
    return false;
  }
  if (typeof WebSocket !== 'function') {
    throw new Error('this Node.js has no WebSocket: run it with --experimental-websocket');
  }
  const profile = await mkdtemp(path.join(tmpdir(), 'tela-firefox-'));
  temps.push(profile);
  const port = await freePort();
  const child = start(
    binary,
    [
      '--headless',
      '--no-remote',
      '--profile',
      profile,
      `--remote-debugging-port=${port}`,
      '--window-size=900,700',
      'about:blank',
    ],
    {
      MOZ_CRASHREPORTER_DISABLE: '1',
    },
  );
  const endpoint = await until(
    "Firefox's WebDriver BiDi",
    30,
    async () => child.output.match(/WebDriver BiDi listening on (ws:\/\/\S+)/)?.[1],
  );
  const driver = new BidiDriver(`${endpoint.replace(/\/$/, '')}/session`);
  try {
    await driver.connect();
    await driver.open();
    say(`firefox: ${driver.version}`);
    await play('firefox', driver, origin, requests);
    return true;
  } finally {
    await driver.close();
    child.kill();
  }
}

const engines = { webkit, firefox };
let served = null;
let ran = 0;
try {
  for (const name of only) {
    const requests = [];
    served = await serveFolder(site, { log: (line) => requests.push(line) });
    try {
      ran += (await engines[name](`http://127.0.0.1:${served.port}`, requests)) ? 1 : 0;
    } catch (error) {
      ++ran;
      if (!error.counted) {
        ++failures;
        say(`FAIL - ${name}: ${error.message}`);
      }
    } finally {
      await served.stop();
    }
  }
} finally {
  for (const child of children) {
    if (child.exitCode === null) child.kill('SIGKILL');
  }
  for (const t of temps) await rm(t, { recursive: true, force: true }).catch(() => {});
}
say(ran === 0 ? 'no engine to run' : failures === 0 ? 'all passed' : `${failures} failed`);
process.exit(failures > 0 ? 1 : ran === 0 ? 77 : 0);
