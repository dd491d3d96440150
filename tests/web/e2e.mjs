// SPDX-License-Identifier: MIT
// The web build played in headless Chromium as a player plays it: the page
// served over HTTP, the board read off screenshots of the grid's canvas, keys
// typed and buttons clicked through the browser's own input.
//
//   node tests/web/e2e.mjs <site folder> <output folder> [--only=main,dpr2,ratios,phone,focus,hidden,arrows,fingers,scale,chase]
//
// The site folder is the build's (build/web/site: tela.html, tela.js,
// tela.wasm, and the rest of the page). Screenshots go to the output folder, those of a failure named
// after it. One line per check as it passes; on a failure, the check's name and
// what was seen, and the status 1.
import { access, mkdir, readdir, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { decodePng } from './lib/png.mjs';
import {
  Reader,
  cellAt,
  drawTexts,
  enemyCells,
  enemyStart,
  find,
  firstStep,
  forEachCell,
  inkDistance,
  isWall,
  playerStart,
  readBoard,
  startText,
} from './lib/board.mjs';
import { cleanupOnExit, launchChromium, serveFolder } from './lib/browser.mjs';

const args = process.argv.slice(2);
const positional = args.filter((a) => !a.startsWith('--'));
const only = (
  args.find((a) => a.startsWith('--only=')) ?? '--only=main,dpr2,ratios,phone,focus,hidden,arrows,fingers,scale,chase'
)
  .slice(7)
  .split(',');
if (positional.length !== 2) {
  process.stderr.write(
    'usage: node tests/web/e2e.mjs <site folder> <output folder> [--only=main,dpr2,ratios,phone,focus,hidden,arrows,chase]\n',
  );
  process.exit(2);
}
const [appDir, outDir] = positional.map((p) => path.resolve(p));

// --- Reporting ---------------------------------------------------------------------

class CheckFailed extends Error {}

let passed = 0;
let failed = 0;
const started = Date.now();
const secondsSinceStart = () => ((Date.now() - started) / 1000).toFixed(1);
const say = (line) => process.stdout.write(`web.e2e: ${line}\n`);

// Every page the test opened, for the console check and the failure shots.
const pages = [];

async function saveFailureShots(name) {
  const safe = name
    .replace(/[^a-z0-9]+/gi, '-')
    .replace(/^-|-$/g, '')
    .slice(0, 60);
  const saved = [];
  for (const gp of pages) {
    if (gp.page.isClosed()) {
      continue;
    }
    const file = path.join(outDir, `fail-${safe}-${gp.name}.png`);
    try {
      await gp.page.screenshot({ path: file, fullPage: true, timeout: 5000 });
      saved.push(file);
    } catch {
      // A page that is gone or hung has nothing to show.
    }
    if (gp.lastShot) {
      const grid = path.join(outDir, `fail-${safe}-${gp.name}-grid.png`);
      await writeFile(grid, gp.lastShot);
      saved.push(grid);
    }
  }
  return saved;
}

// Runs one check: a line when it passes; on failure the check's name, what
// was seen, the screenshots of every open page, and the end of the run.
async function check(name, fn) {
  try {
    const detail = await fn();
    ++passed;
    say(`ok ${passed} - ${name}${detail ? `: ${detail}` : ''} (${secondsSinceStart()} s)`);
  } catch (error) {
    ++failed;
    const message = error instanceof CheckFailed ? error.message : `${error.stack ?? error}`;
    say(`FAIL - ${name}: ${message}`);
    const shots = await saveFailureShots(name);
    if (shots.length > 0) {
      say(`screenshots: ${shots.join(' ')}`);
    }
    throw new CheckFailed(`${name}: ${message}`);
  }
}

function expect(condition, message) {
  if (!condition) {
    throw new CheckFailed(typeof message === 'function' ? message() : message);
  }
}

async function waitFor(what, seconds, probe, intervalMs = 100) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const value = await probe();
    if (value) {
      return value;
    }
    if (Date.now() > deadline) {
      throw new CheckFailed(`${what} did not happen within ${seconds} s`);
    }
    await sleep(intervalMs);
  }
}

// --- What the test sees in each page -----------------------------------------

// Runs in every page before the page's own scripts. It keeps, out of the
// page's way: each text the score label shows, in order; how many timer,
// interval and animation-frame callbacks of the page have run (a game that has
// ended must run none); and, for each key pressed, whether the page took it
// (preventDefault), read once the key's dispatch is over.
const probeScript = () => {
  const probe = { labels: [], timerRuns: 0, timerTimes: [], keys: [], menus: [] };
  Object.defineProperty(window, '__telaProbe', { value: probe });
  const realSetTimeout = window.setTimeout;
  const realSetInterval = window.setInterval;
  const realRaf = window.requestAnimationFrame;
  const counted = (callback, delay) =>
    function (...a) {
      probe.timerRuns += 1;
      // The times of the short waits, which the game's tick is.
      if (!(delay > 1000)) {
        probe.timerTimes.push(performance.now());
      }
      return callback.apply(this, a);
    };
  window.setTimeout = function (callback, ...rest) {
    return realSetTimeout.call(window, typeof callback === 'function' ? counted(callback, rest[0]) : callback, ...rest);
  };
  window.setInterval = function (callback, ...rest) {
    return realSetInterval.call(window, typeof callback === 'function' ? counted(callback) : callback, ...rest);
  };
  window.requestAnimationFrame = function (callback) {
    return realRaf.call(window, counted(callback));
  };
  let last = null;
  const watch = () => {
    const label = document.querySelector('span.tela-label');
    if (label && label.textContent !== last) {
      last = label.textContent;
      probe.labels.push(last);
    }
  };
  new MutationObserver(watch).observe(document, { subtree: true, childList: true, characterData: true });
  // Whether the page kept the browser's context menu shut, once the event
  // has passed every listener of the page.
  window.addEventListener('contextmenu', (event) =>
    probe.menus.push({ target: event.target.tagName, prevented: event.defaultPrevented }),
  );
  window.addEventListener(
    'keydown',
    (event) => {
      realSetTimeout.call(window, () => probe.keys.push({ key: event.key, prevented: event.defaultPrevented }), 0);
    },
    true,
  );
};

class GamePage {
  constructor(name, context, page, scale) {
    this.name = name;
    this.context = context;
    this.page = page;
    this.scale = scale;
    this.errors = [];
    this.lastShot = null;
    page.on('console', (message) => {
      if (message.type() === 'error') {
        const where = message.location();
        this.errors.push(`console error: ${message.text()}${where?.url ? ` (${where.url}:${where.lineNumber})` : ''}`);
      }
    });
    page.on('pageerror', (error) => this.errors.push(`uncaught exception: ${error.stack ?? error.message}`));
    page.on('crash', () => this.errors.push('the page crashed'));
    pages.push(this);
  }

  static async open(browser, name, url, { scale = 1, viewport = { width: 800, height: 600 }, touch = false } = {}) {
    const context = await browser.newContext({ deviceScaleFactor: scale, viewport, hasTouch: touch, isMobile: touch });
    await context.addInitScript(probeScript);
    const page = await context.newPage();
    const gp = new GamePage(name, context, page, scale);
    await gp.load(url);
    return gp;
  }

  async load(url) {
    const response = await this.page.goto(url, { waitUntil: 'load' });
    expect(response && response.ok(), `${url} answered ${response?.status()}`);
    this.loadedBoard = await this.waitForBoard();
  }

  // The board is there once the player's mark and the dot beside it show.
  async waitForBoard() {
    await this.page.waitForSelector('canvas.tela-grid', { state: 'visible', timeout: 20000 });
    return waitFor(
      `the first paint of the board in ${this.name}`,
      20,
      async () => {
        const board = await this.board();
        const ready = cellAt(board, 10, 0).inkCount > 0 && cellAt(board, 9, 0).inkCount > 0;
        return ready && board;
      },
      50,
    );
  }

  // A shot of the grid's canvas. Where the canvas lies whole in the viewport
  // on whole pixels, a shot of that rectangle of the page, twice as fast as
  // the element's own (which first waits for it to be stable and scrolls it
  // into view): the start board has only the 300 ms before the first tick.
  // Where it lies at a fraction of a device pixel (a device ratio of 1.5, a
  // form shrunk to fit a phone), the whole viewport, cut to the device pixels
  // the canvas covers, as the page sizes its backing store.
  async shot() {
    const rect = await this.page.evaluate(() => {
      const c = document.querySelector('canvas.tela-grid');
      if (!c) {
        return null;
      }
      const r = c.getBoundingClientRect();
      const inside = r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight;
      return { inside, x: r.left, y: r.top, width: r.width, height: r.height, dpr: devicePixelRatio };
    });
    const whole = rect && [rect.x, rect.y, rect.width, rect.height].every((v) => Number.isInteger(v * rect.dpr));
    let png;
    this.lastCrop = null;
    if (rect && rect.inside && whole) {
      png = await this.page.screenshot({
        clip: { x: rect.x, y: rect.y, width: rect.width, height: rect.height },
        timeout: 10000,
      });
    } else if (rect && rect.inside) {
      png = await this.page.screenshot({ timeout: 10000 });
      const d = rect.dpr;
      const left = Math.round(rect.x * d);
      const top = Math.round(rect.y * d);
      this.lastCrop = {
        left,
        top,
        width: Math.round((rect.x + rect.width) * d) - left,
        height: Math.round((rect.y + rect.height) * d) - top,
      };
    } else {
      png = await this.page.locator('canvas.tela-grid').screenshot({ timeout: 10000 });
    }
    this.lastShot = png;
    return png;
  }

  // The canvas's pixels of the last shot.
  image(png) {
    const full = decodePng(png);
    const crop = this.lastCrop;
    if (!crop) {
      return full;
    }
    const data = new Uint8Array(crop.width * crop.height * 4);
    for (let y = 0; y < crop.height; ++y) {
      const from = ((crop.top + y) * full.width + crop.left) * 4;
      data.set(full.data.subarray(from, from + crop.width * 4), y * crop.width * 4);
    }
    return { width: crop.width, height: crop.height, data };
  }

  async board() {
    const png = await this.shot();
    // At whole ratios the shot must be exactly the ratio's size; at others
    // the page's rounding gives it.
    return readBoard(this.image(png), Number.isInteger(this.scale) && !this.lastCrop ? this.scale : undefined);
  }

  async save(name) {
    const file = path.join(outDir, `${this.name}-${name}.png`);
    await writeFile(file, this.lastShot ?? (await this.shot()));
    return file;
  }

  probe() {
    return this.page.evaluate(() => JSON.parse(JSON.stringify(window.__telaProbe)));
  }

  label() {
    return this.page.evaluate(() => document.querySelector('span.tela-label')?.textContent ?? null);
  }

  activeElement() {
    return this.page.evaluate(() => {
      const e = document.activeElement;
      if (!e || e === document.body) {
        return e ? 'body' : 'none';
      }
      return `${e.tagName.toLowerCase()}${e.className ? `.${[...e.classList].join('.')}` : ''}`;
    });
  }

  // Whether the game still shows its form, its box, or its end line.
  state() {
    return this.page.evaluate(() => ({
      form: !!document.querySelector('div.tela-form'),
      grid: !!document.querySelector('canvas.tela-grid'),
      boxOpen: !!document.querySelector('dialog.tela-box[open]'),
      ended: (() => {
        const p = document.querySelector('p.tela-ended');
        return p && p.checkVisibility() ? p.textContent.trim() : null;
      })(),
      endLink: document.querySelector('p.tela-ended a')?.getAttribute('href') ?? null,
    }));
  }

  async close() {
    await this.context.close().catch(() => {});
  }
}

const describeCell = (c) =>
  `ink ${c.inkCount} px, background ${c.background}, ${c.colours} colours, ${c.purple} enemy-coloured`;

// --- The start board -----------------------------------------------------------

// Templates of the three texts of the start board, read off it: the player at
// its start cell, and for the dots and walls the ink most of their cells show.
function learnTemplates(board) {
  const commonest = (text) => {
    const byInk = new Map();
    forEachCell(board, (c) => {
      if (startText(c.col, c.row) === text && !(c.col === 0 && c.row === 0)) {
        byInk.set(c.ink, [...(byInk.get(c.ink) ?? []), c]);
      }
    });
    return [...byInk.values()].sort((a, b) => b.length - a.length)[0][0];
  };
  return { P: cellAt(board, ...playerStart), '*': commonest('*'), X: commonest('X') };
}

// The start board: the player at (10,0), dots and walls where setup.cpp lays
// them, the enemy's square whole and exact, no enemy colour anywhere else,
// silver grid lines, black text on white. `ticked` says whether a tick may
// already have run when the shot was taken; then the enemy may have rolled
// away from (17,7), leaving its trail, and only that is let pass.
function checkStartBoard(board, ticked) {
  const templates = learnTemplates(board);
  const reader = new Reader(templates);
  const s = board.scale;
  const { full, partial } = enemyCells(board);
  const problems = [];
  expect(
    partial.length === 0 && board.purpleOutside === 0,
    () =>
      `the enemy's colour spills: ${partial.map((c) => `(${c.col},${c.row}) ${c.purple} px`).join(', ')}` +
      ` and ${board.purpleOutside} px outside the cells`,
  );
  expect(
    full.length === 1,
    () =>
      `${full.length} cells filled with the enemy's colour, expected 1: ${full.map((c) => `(${c.col},${c.row})`).join(' ')}`,
  );
  const enemy = full[0];
  expect(
    Number.isInteger(s)
      ? enemy.size === 324 * s * s
      : enemy.size >= Math.floor(18 * board.scaleX) * Math.floor(18 * board.scaleY),
    `the enemy's cell has ${enemy.size} pixels at scale ${s}`,
  );
  if (!ticked) {
    expect(
      enemy.col === enemyStart[0] && enemy.row === enemyStart[1],
      `the enemy is at (${enemy.col},${enemy.row}) before any tick, expected (17,7)`,
    );
  }
  // The three texts must look different from each other and from a blank cell.
  for (const [a, b] of [
    ['P', '*'],
    ['P', 'X'],
    ['*', 'X'],
  ]) {
    const d = inkDistance(templates[a], templates[b]);
    expect(
      d > 0.6,
      `"${a}" and "${b}" look alike (${templates[a].inkCount} and ${templates[b].inkCount} ink pixels, distance ${d.toFixed(2)})`,
    );
  }
  for (const [text, template] of Object.entries(templates)) {
    expect(template.inkCount > 0, `the start cell of "${text}" is blank`);
    expect(
      template.background === '#ffffff',
      `the cell background behind "${text}" is ${template.background}, expected white`,
    );
    expect(template.darkest <= 64, `the text "${text}" is not black: its darkest pixel has luma ${template.darkest}`);
  }
  const texts = reader.texts(board);
  let trail = 0;
  forEachCell(board, (c) => {
    const want = startText(c.col, c.row);
    const got = texts[c.row][c.col];
    if (c === enemy || got === want) {
      return;
    }
    // Once a tick may have run, the enemy's start cell and the dots the enemy
    // rolled over show its trail, a fourth text.
    if (ticked && want !== 'X' && want !== 'P' && got === '?') {
      ++trail;
      return;
    }
    if (!ticked && want === 'F') {
      return;
    }
    problems.push(`(${c.col},${c.row}) reads "${got}", expected "${want}" (${describeCell(c)})`);
  });
  expect(
    problems.length === 0,
    () => `the board differs from the start layout:\n${problems.join('\n')}\n${drawTexts(texts)}`,
  );
  if (ticked && (enemy.col !== enemyStart[0] || enemy.row !== enemyStart[1])) {
    expect(
      texts[enemyStart[1]][enemyStart[0]] !== '',
      'the enemy moved and its start cell (17,7) is blank, with no trail',
    );
  }
  expect(
    board.badLines === 0,
    () =>
      `${board.badLines} of ${board.lineSamples} grid-line pixels are not silver #c0c0c0, first ${board.firstBadLines.join(', ')}`,
  );
  return { reader, templates, enemy, trail };
}

// Takes shots until one shows the board before the first tick (the label
// still shows "score" after the shot was taken), reloading up to twice; a
// machine too slow for that gets the check that allows for ticks.
async function startBoard(gp, url) {
  let board = null;
  let ticked = true;
  for (let attempt = 0; attempt < 3 && ticked; ++attempt) {
    if (attempt > 0) {
      await gp.load(url);
    }
    // The first shot that showed the board, taken as the page loaded.
    board = gp.loadedBoard;
    const labels = (await gp.probe()).labels;
    ticked = !(labels.length === 1 && labels[0] === 'score');
  }
  await gp.save('start');
  return { board, ticked };
}

// --- Reading the game while it plays ------------------------------------------

async function positions(gp, reader) {
  const board = await gp.board();
  const texts = reader.texts(board);
  const players = find(texts, 'P');
  const { full } = enemyCells(board);
  return { board, texts, players, enemies: full.map((c) => [c.col, c.row]) };
}

const row0 = (texts) => texts[0].map((t) => (t === '' ? '.' : t)).join('');

// The game has ended as it should: the form gone, the end line shown with a
// link for a new game, no box, and none of the page's timers running any more.
async function checkEnded(gp, after) {
  const state = await waitFor(`the end of the game after ${after}`, 5, async () => {
    const s = await gp.state();
    return !s.form && s.ended !== null && s;
  });
  expect(!state.grid && !state.boxOpen, `after ${after} the grid or the box is still there: ${JSON.stringify(state)}`);
  expect(
    state.ended.length > 0 && state.endLink !== null,
    `the end line has no link for a new game: ${JSON.stringify(state)}`,
  );
  // The end line repeats the last score the label showed.
  const labels = (await gp.probe()).labels;
  const last = labels[labels.length - 1];
  if (/^-?\d+$/.test(last ?? '')) {
    expect(
      state.ended.includes(`Final score: ${last}.`),
      `the end line "${state.ended}" does not give the final score ${last}`,
    );
  }
  const before = (await gp.probe()).timerRuns;
  await sleep(1200);
  const later = (await gp.probe()).timerRuns;
  expect(later === before, `${later - before} timer callbacks ran in the 1.2 s after the end`);
  return `form gone, "${state.ended}" with a link, no timer ran for 1.2 s`;
}

function checkNoErrors(gp) {
  expect(gp.errors.length === 0, () => `${gp.name}: ${gp.errors.join('\n')}`);
  return `${gp.name}: none`;
}

// --- The flows ------------------------------------------------------------------

// The page at ratio 1, from the start to "fechar" by the keyboard.
async function mainFlow(browser, url) {
  const gp = await GamePage.open(browser, 'main', url);
  const page = gp.page;
  let reader;
  let atWall = null;

  // First, while the board may still be as the first paint left it.
  let start;
  await check("the start board at ratio 1: player, dots, walls, the enemy's exact square, silver lines", async () => {
    start = await startBoard(gp, url);
    const result = checkStartBoard(start.board, start.ticked);
    reader = result.reader;
    const c = result.enemy;
    return (
      `enemy (${c.col},${c.row}) ${c.purple} px of (75,10,148), none elsewhere; ${start.board.lineSamples} line pixels silver` +
      (start.ticked
        ? `; the first tick had run before every shot, ${result.trail} trail cells let pass`
        : '; shot before the first tick')
    );
  });

  await check('the page is tela: title, manifest and icons', async () => {
    const info = await page.evaluate(async () => {
      const link = document.querySelector('link[rel=manifest]');
      if (!link) {
        return { title: document.title, manifest: null };
      }
      const res = await fetch(link.href);
      const manifest = await res.json();
      const icons = [];
      for (const icon of manifest.icons ?? []) {
        const r = await fetch(new URL(icon.src, res.url));
        icons.push({
          src: icon.src,
          status: r.status,
          type: r.headers.get('content-type'),
          bytes: (await r.arrayBuffer()).byteLength,
        });
      }
      return { title: document.title, manifest: { type: res.headers.get('content-type'), name: manifest.name, icons } };
    });
    expect(info.title === 'tela', `document.title is "${info.title}"`);
    expect(info.manifest, 'the page links no web app manifest');
    expect(info.manifest.type === 'application/manifest+json', `the manifest comes as ${info.manifest.type}`);
    expect(info.manifest.icons.length > 0, 'the manifest names no icons');
    const bad = info.manifest.icons.filter((i) => i.status !== 200 || !/^image\//.test(i.type) || i.bytes === 0);
    expect(bad.length === 0, () => `icons that do not load as images: ${JSON.stringify(bad)}`);
    return `"${info.title}", manifest "${info.manifest.name}" with ${info.manifest.icons.length} icons that load`;
  });

  await check('the form and its controls stand where the layout puts them', async () => {
    const layout = await page.evaluate(() => {
      const form = document.querySelector('div.tela-form');
      const fr = form.getBoundingClientRect();
      const place = (selector) => {
        const el = document.querySelector(selector);
        if (!el) {
          return null;
        }
        const r = el.getBoundingClientRect();
        return {
          box: [r.left - fr.left - form.clientLeft, r.top - fr.top - form.clientTop, r.width, r.height].map(
            (v) => Math.round(v * 100) / 100,
          ),
          text: el.textContent,
          visible: el.checkVisibility(),
          parent: el.parentElement === form,
        };
      };
      return {
        form: [fr.width, fr.height],
        colour: getComputedStyle(form).backgroundColor,
        grid: place('canvas.tela-grid'),
        label: place('span.tela-label'),
        memo: place('textarea.tela-memo'),
        button: place('button.tela-button'),
      };
    });
    const wrong = [];
    const want = (what, got, expected) => {
      if (JSON.stringify(got) !== JSON.stringify(expected)) {
        wrong.push(`${what}: ${JSON.stringify(got)}, expected ${JSON.stringify(expected)}`);
      }
    };
    want('form size', layout.form, [482, 439]);
    want('form colour', layout.colour, 'rgb(212, 208, 200)');
    want('grid', layout.grid && [layout.grid.box, layout.grid.visible, layout.grid.parent], [
      [8, 0, 401, 369],
      true,
      true,
    ]);
    want('label place', layout.label && [layout.label.box.slice(0, 2), layout.label.visible, layout.label.parent], [
      [416, 8],
      true,
      true,
    ]);
    want(
      'button',
      layout.button && [layout.button.box, layout.button.text.trim(), layout.button.visible, layout.button.parent],
      [[336, 376, 65, 25], 'fechar', true, true],
    );
    want('memo shown', layout.memo && layout.memo.visible, false);
    expect(wrong.length === 0, () => wrong.join('\n'));
    return 'form 482 x 439 in #d4d0c8, grid 8,0 401 x 369, label at 416,8, button "fechar" 336,376 65 x 25, the log hidden';
  });

  await check('the grid has the keyboard focus when the page opens', async () => {
    const active = await gp.activeElement();
    expect(active === 'canvas.tela-grid', `document.activeElement is ${active}`);
    return active;
  });

  await check('the label shows "score" first, then a number', async () => {
    await waitFor('a number in the label', 5, async () => /^-?\d+$/.test((await gp.label()) ?? ''));
    const { labels } = await gp.probe();
    expect(labels[0] === 'score', `the label showed ${JSON.stringify(labels[0])} first`);
    const notNumbers = labels.slice(1).filter((t) => !/^-?\d+$/.test(t));
    expect(notNumbers.length === 0, `after "score" the label showed ${JSON.stringify(notNumbers)}`);
    return `shown so far: ${labels.slice(0, 6).join(', ')}${labels.length > 6 ? ', ...' : ''}`;
  });

  await check('Enter in the grid presses nothing', async () => {
    await page.keyboard.press('Enter');
    await sleep(1000);
    const state = await gp.state();
    expect(state.form && !state.boxOpen && state.ended === null, `after Enter: ${JSON.stringify(state)}`);
    const active = await gp.activeElement();
    expect(active === 'canvas.tela-grid', `after Enter the focus is on ${active}`);
    const { players } = await positions(gp, reader);
    expect(
      players.length === 1 && players[0].join() === '10,0',
      `after Enter the player is at ${JSON.stringify(players)}`,
    );
    return 'the form is still there, no box, the grid keeps the focus, the player stands at (10,0)';
  });

  await check('"a" walks the player left to the wall at (5,0), clearing the cells behind it', async () => {
    await page.keyboard.press('a');
    // On its way: off the start cell, somewhere in row 0 between 6 and 9, every
    // cell it passed cleared.
    const moving = await waitFor(
      'the player leaving (10,0)',
      5,
      async () => {
        const p = await positions(gp, reader);
        return p.texts[0][10] === '' && p;
      },
      50,
    );
    const at = moving.players.length === 1 && moving.players[0][1] === 0 ? moving.players[0][0] : null;
    expect(
      at !== null && at >= 6 && at <= 9,
      `the player left (10,0) but is not in row 0 between 6 and 9: row 0 reads ${row0(moving.texts)}`,
    );
    for (let c = at + 1; c <= 10; ++c) {
      expect(
        moving.texts[0][c] === '',
        `the player is at (${at},0) but (${c},0) it passed reads "${moving.texts[0][c]}"`,
      );
    }
    await waitFor(
      'the player reaching (6,0)',
      5,
      async () => {
        const p = await positions(gp, reader);
        return p.players.length === 1 && p.players[0].join() === '6,0';
      },
      50,
    );
    await sleep(1000);
    const still = await positions(gp, reader);
    atWall = still.board;
    await gp.save('at-wall');
    expect(
      still.players.length === 1 && still.players[0].join() === '6,0',
      `1 s after reaching the wall the player is at ${JSON.stringify(still.players)}; row 0 reads ${row0(still.texts)}`,
    );
    expect(
      row0(still.texts).slice(5, 11) === 'XP....',
      `row 0 reads ${row0(still.texts)}, expected the wall, the player and four cleared cells at 5..10`,
    );
    return `seen on its way at (${at},0); row 0 now reads ${row0(still.texts)}`;
  });

  await check('the score is the cells cleared less the trail, as the next tick counts them', async () => {
    // A tick sets the label before its enemy step, and one step may trail
    // many cells (a downward roll carries the enemy on), so the label never
    // agrees with the board it shows beside it. But the player stands still
    // at the wall now, so the next tick's player step changes nothing: the
    // label it sets is the count of the board as it is between the two ticks.
    // The page itself watches the label from just before the shot, so that
    // reading the shot takes none of the two ticks' time.
    const watching = page.evaluate(
      () =>
        new Promise((resolve) => {
          const seen = [];
          const start = performance.now();
          const look = () => {
            const text = document.querySelector('span.tela-label')?.textContent ?? null;
            if (seen[seen.length - 1] !== text) seen.push(text);
            if (performance.now() - start < 700) setTimeout(look, 10);
            else resolve(seen);
          };
          look();
        }),
    );
    const between = await positions(gp, reader);
    let cleared = 0;
    let trail = 0;
    for (const line of between.texts) {
      for (const t of line) {
        cleared += t === '';
        trail += t === '?';
      }
    }
    const expected = String(cleared - trail);
    const seen = await watching;
    expect(
      seen.includes(expected),
      `the board read ${cleared} cleared - ${trail} trail = ${expected}, but over the next two ticks the label showed ${seen.join(', ')}`,
    );
    return `board ${cleared} cleared - ${trail} trail = ${expected}, and the label showed ${seen.join(', ')}`;
  });

  await check('Tab moves the focus to "fechar", past the hidden log; typed keys then do not steer', async () => {
    await page.keyboard.press('Tab');
    const active = await gp.activeElement();
    expect(active === 'button.tela-button', `after Tab the focus is on ${active}`);
    await page.keyboard.press('s');
    await page.keyboard.press('d');
    await sleep(1000);
    const p = await positions(gp, reader);
    expect(
      p.players.length === 1 && p.players[0].join() === '6,0',
      `after "s" and "d" on the button the player is at ${JSON.stringify(p.players)}`,
    );
    const state = await gp.state();
    expect(state.form && state.ended === null, `typing on the button ended the game: ${JSON.stringify(state)}`);
    return 'focus on button.tela-button; after "s" and "d" the player still stands at (6,0)';
  });

  await check('Shift+Tab gives the focus back to the grid, and Tab again to "fechar"', async () => {
    await page.keyboard.press('Shift+Tab');
    const back = await gp.activeElement();
    expect(back === 'canvas.tela-grid', `after Shift+Tab the focus is on ${back}`);
    await page.keyboard.press('Tab');
    const again = await gp.activeElement();
    expect(again === 'button.tela-button', `after Tab the focus is on ${again}`);
    return `${back}, then ${again}`;
  });

  await check("the page's timers run while it plays", async () => {
    const a = (await gp.probe()).timerRuns;
    await sleep(700);
    const b = (await gp.probe()).timerRuns;
    expect(b > a, `no timer or animation-frame callback of the page ran in 0.7 s of play (${a} so far)`);
    return `${b - a} callbacks in 0.7 s`;
  });

  await check('Space on "fechar" ends the game', async () => {
    await page.keyboard.press(' ');
    return checkEnded(gp, 'Space on "fechar"');
  });

  await check('no console error or uncaught exception (main)', () => checkNoErrors(gp));

  // Last, since it compares shots taken above: one text is drawn the same way
  // wherever and whenever it is drawn, as on the desktop, where the player's
  // cell at the wall is the start cell's pixels exactly.
  await check('the player at the wall looks exactly as it did at the start', async () => {
    const a = cellAt(start.board, ...playerStart);
    const b = cellAt(atWall, 6, 0);
    if (a.key !== b.key) {
      const pa = Buffer.from(a.key, 'base64');
      const pb = Buffer.from(b.key, 'base64');
      let differ = 0;
      for (let i = 0; i < pa.length; i += 3) {
        differ += pa[i] !== pb[i] || pa[i + 1] !== pb[i + 1] || pa[i + 2] !== pb[i + 2];
      }
      throw new CheckFailed(
        `${differ} of ${a.size} pixels differ: at the start (10,0) has ${a.inkCount} ink pixels, at the wall (6,0) ${b.inkCount}` +
          ` (main-start.png against main-at-wall.png): the same text drawn differently`,
      );
    }
    return `(6,0) at the wall and (10,0) at the start: the same ${a.size} pixels`;
  });
  await gp.close();
}

// The page at device pixel ratio 2: the backing store, the enemy's square in
// device pixels, the board and the lines.
async function dpr2Flow(browser, url) {
  const gp = await GamePage.open(browser, 'dpr2', url, { scale: 2 });
  await check(
    "the start board at ratio 2: the enemy's square over 36 x 36 device pixels, nothing purple elsewhere",
    async () => {
      const start = await startBoard(gp, url);
      const result = checkStartBoard(start.board, start.ticked);
      const c = result.enemy;
      expect(c.purple === 36 * 36, `the enemy's cell has ${c.purple} enemy-coloured device pixels`);
      return (
        `enemy (${c.col},${c.row}) 36 x 36 device pixels of (75,10,148), lines 2 device pixels of silver` +
        (start.ticked ? '; the first tick had run before every shot' : '; shot before the first tick')
      );
    },
  );
  await check("at ratio 2 the canvas's backing store has twice the CSS pixels", async () => {
    const size = await gp.page.evaluate(() => {
      const c = document.querySelector('canvas.tela-grid');
      const r = c.getBoundingClientRect();
      return { dpr: devicePixelRatio, backing: [c.width, c.height], css: [r.width, r.height] };
    });
    expect(size.dpr === 2, `devicePixelRatio is ${size.dpr}`);
    expect(
      size.backing.join() === '802,738' && size.css.join() === '401,369',
      `backing store ${size.backing.join(' x ')}, CSS ${size.css.join(' x ')}`,
    );
    return 'backing store 802 x 738 for 401 x 369 CSS pixels';
  });
  await check('no console error or uncaught exception (dpr2)', () => checkNoErrors(gp));
  await gp.close();
}

// A page in a window smaller than the form, which shrinks to fit: the arrow
// keys move the grid's current cell and scroll nothing; then a click on
// "fechar". The page is opened as "//tela.html", a path that, taken as an
// address of its own, would name the host "tela.html".
async function arrowsFlow(browser, url) {
  const gp = await GamePage.open(browser, 'arrows', url.replace(/\/tela\.html$/, '//tela.html'), {
    viewport: { width: 360, height: 280 },
  });
  const page = gp.page;
  // The current cell shows its dotted focus frame along its edge, where no
  // text reaches; every other cell's edge is clear.
  const framedCells = (board) => {
    const list = [];
    forEachCell(board, (c) => {
      if (c.ring > 0 && c.purple !== c.size) {
        list.push(`${c.col},${c.row}`);
      }
    });
    return list;
  };
  await check('the arrow keys move the current cell and do not scroll the page', async () => {
    const scrollable = await page.evaluate(() => ({
      width: document.scrollingElement.scrollWidth > innerWidth,
      height: document.scrollingElement.scrollHeight > innerHeight,
    }));
    const first = await gp.board();
    const startFrames = framedCells(first);
    expect(
      startFrames.join(' ') === '0,0',
      `at the start the focus frame shows on ${startFrames.length ? startFrames.join(' ') : 'no cell'}, expected 0,0`,
    );
    const frameSize = cellAt(first, 0, 0).ring;
    const steps = [
      ['ArrowRight', '1,0'],
      ['ArrowDown', '1,1'],
      ['ArrowDown', '1,2'],
      ['ArrowLeft', '0,2'],
      ['ArrowUp', '0,1'],
      ['ArrowUp', '0,0'],
    ];
    for (const [key, cell] of steps) {
      // Taking a shot scrolls the canvas into view; what counts is what the key
      // alone does.
      const before = await page.evaluate(() => [scrollX, scrollY]);
      await page.keyboard.press(key);
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
      const scroll = await page.evaluate(() => [scrollX, scrollY]);
      expect(scroll.join() === before.join(), `${key} scrolled the page from ${before} to ${scroll}`);
      let frames = [];
      await waitFor(
        `the frame on (${cell}) alone after ${key}`,
        3,
        async () => {
          frames = framedCells(await gp.board());
          return frames.join(' ') === cell;
        },
        50,
      ).catch(() => {
        throw new CheckFailed(
          `after ${key} the focus frame shows on ${frames.length ? frames.join(' ') : 'no cell'}, expected ${cell} alone`,
        );
      });
    }
    await sleep(50);
    const keys = (await gp.probe()).keys.filter((k) => k.key.startsWith('Arrow'));
    expect(
      keys.length === steps.length && keys.every((k) => k.prevented),
      `arrow keydowns seen: ${JSON.stringify(keys)}`,
    );
    const could =
      [scrollable.width && 'across', scrollable.height && 'down'].filter(Boolean).join(' and ') || 'nowhere';
    return `the frame (${frameSize} px) went ${steps.map(([, c]) => `(${c})`).join(' ')}, no key scrolled the page (it could scroll ${could}), every arrow's default prevented`;
  });
  await check('on the shrunk form a click on a cell makes it the current cell', async () => {
    const box = await page.locator('canvas.tela-grid').boundingBox();
    const f = box.width / 401;
    // The middle of cell (3,2), in the form's pixels scaled to the page's.
    await page.mouse.click(box.x + (2 + 19 * 3 + 9) * f, box.y + (2 + 19 * 2 + 9) * f);
    let frames = [];
    await waitFor(
      'the frame on (3,2) after the click',
      3,
      async () => {
        frames = framedCells(await gp.board());
        return frames.join(' ') === '3,2';
      },
      50,
    ).catch(() => {
      throw new CheckFailed(`after a click on (3,2) the focus frame shows on ${frames.join(' ') || 'no cell'}`);
    });
    return `the form at ${f.toFixed(3)} of its size; the frame on (3,2)`;
  });
  await check('a click on "fechar" ends the game', async () => {
    await page.click('button.tela-button');
    return checkEnded(gp, 'a click on "fechar"');
  });
  await check('the end line\'s link leads back to the page itself, opened as "//tela.html"', async () => {
    const link = await page.evaluate(() => ({
      href: document.querySelector('p.tela-ended a').href,
      page: location.href.split('#')[0],
    }));
    expect(link.href === link.page, `the link goes to ${link.href}, the page is ${link.page}`);
    return link.href;
  });
  await check('no console error or uncaught exception (arrows)', () => checkNoErrors(gp));
  await gp.close();
}

// The page at device ratios that are not whole, and at 3: every grid line
// exactly silver and the enemy's square exactly its colour, on a backing
// store of the device pixels the canvas covers.
async function ratioFlow(browser, url, scale) {
  const gp = await GamePage.open(browser, `dpr${scale}`, url, { scale });
  await check(
    `the start board at ratio ${scale}: every line pixel silver, the enemy's square exact, nothing purple elsewhere`,
    async () => {
      const start = await startBoard(gp, url);
      const result = checkStartBoard(start.board, start.ticked);
      const c = result.enemy;
      expect(c.purple === c.size, `the enemy's cell has ${c.purple} of ${c.size} pixels in its colour`);
      return `enemy (${c.col},${c.row}) ${c.size} device pixels all (75,10,148); ${start.board.lineSamples} line pixels all silver`;
    },
  );
  await check(`at ratio ${scale} the backing store is the device pixels the canvas covers`, async () => {
    const size = await gp.page.evaluate(() => {
      const c = document.querySelector('canvas.tela-grid');
      const r = c.getBoundingClientRect();
      const d = devicePixelRatio;
      return {
        backing: [c.width, c.height],
        device: [Math.round(r.right * d) - Math.round(r.left * d), Math.round(r.bottom * d) - Math.round(r.top * d)],
        css: [r.width, r.height],
      };
    });
    expect(
      size.backing.join() === size.device.join() && size.css.join() === '401,369',
      `backing store ${size.backing.join(' x ')}, the canvas covers ${size.device.join(' x ')} device pixels, CSS ${size.css.join(' x ')}`,
    );
    return `backing store ${size.backing.join(' x ')} for 401 x 369 CSS pixels`;
  });
  await check(`no console error or uncaught exception (dpr${scale})`, () => checkNoErrors(gp));
  await gp.close();
}

// One touch gesture from `from` to `to` (CSS pixels of the viewport), as a
// finger on a touch screen makes it.
async function swipe(cdp, from, to) {
  const point = (t) => [{ x: from[0] + (to[0] - from[0]) * t, y: from[1] + (to[1] - from[1]) * t }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point(0) });
  for (let i = 1; i <= 5; ++i) {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: point(i / 5) });
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

// A phone: 360 x 740 CSS pixels at ratio 3, a touch screen. The form shrinks
// to fit, crisp, nothing scrolls, and a finger steers.
async function phoneFlow(browser, url) {
  const gp = await GamePage.open(browser, 'phone', url, {
    scale: 3,
    viewport: { width: 360, height: 740 },
    touch: true,
  });
  const page = gp.page;
  let reader;
  await check('on a phone the form fits the viewport whole, shrunk, and the page cannot scroll', async () => {
    const fit = await page.evaluate(() => {
      const r = document.querySelector('div.tela-form').getBoundingClientRect();
      const button = document.querySelector('button.tela-button').getBoundingClientRect();
      const label = document.querySelector('span.tela-label').getBoundingClientRect();
      return {
        form: [r.left, r.top, r.right, r.bottom],
        inside: [button, label, r].every(
          (b) => b.left >= 0 && b.top >= 0 && b.right <= innerWidth && b.bottom <= innerHeight,
        ),
        scroll: [document.scrollingElement.scrollWidth, document.scrollingElement.scrollHeight],
        view: [innerWidth, innerHeight],
        touchAction: getComputedStyle(document.querySelector('canvas.tela-grid')).touchAction,
        overscroll: getComputedStyle(document.documentElement).overscrollBehaviorY,
      };
    });
    expect(
      fit.inside,
      `the form, its label or its button reach out of the ${fit.view.join(' x ')} viewport: form ${fit.form.map((v) => v.toFixed(1)).join(',')}`,
    );
    expect(
      fit.scroll[0] <= fit.view[0] && fit.scroll[1] <= fit.view[1],
      `the page scrolls: ${fit.scroll.join(' x ')} in ${fit.view.join(' x ')}`,
    );
    expect(
      fit.touchAction === 'none' && fit.overscroll === 'none',
      `touch-action ${fit.touchAction} on the board, overscroll-behavior ${fit.overscroll}`,
    );
    return `form at ${fit.form.map((v) => v.toFixed(1)).join(',')} in ${fit.view.join(' x ')}, no scrolling, touch-action none, overscroll-behavior none`;
  });
  await check('on a phone the shrunk board is crisp: lines silver, the enemy exact', async () => {
    const board = gp.loadedBoard;
    const result = checkStartBoard(board, true);
    reader = result.reader;
    expect(
      result.enemy.purple === result.enemy.size,
      `the enemy's cell has ${result.enemy.purple} of ${result.enemy.size} pixels in its colour`,
    );
    return `${board.lineSamples} line pixels silver at ${board.scaleX.toFixed(3)} device pixels a form pixel`;
  });
  const cdp = await page.context().newCDPSession(page);
  const box = await page.locator('canvas.tela-grid').boundingBox();
  const middle = [box.x + box.width / 2, box.y + box.height / 2];
  const far = 60;
  const where = async () => {
    const p = await positions(gp, reader);
    return p.players.length === 1 ? p.players[0] : null;
  };
  const until = (what, test) =>
    waitFor(
      what,
      6,
      async () => {
        const at = await where();
        return at && test(at) && at;
      },
      50,
    );
  const tapStops = async (why) => {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: middle[0], y: middle[1] }] });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await sleep(450);
    const a = await where();
    await sleep(1000);
    const b = await where();
    expect(a && b && a.join() === b.join(), `after a tap (${why}) the player went from ${a} to ${b}`);
    return b;
  };
  await check('a swipe steers each way, as a/s/d/w do, and a tap stops the player', async () => {
    const seen = [];
    await swipe(cdp, middle, [middle[0] - far, middle[1]]);
    seen.push(`left to ${await until('the player at the wall (6,0) after a swipe left', (p) => p.join() === '6,0')}`);
    await swipe(cdp, middle, [middle[0] + far, middle[1]]);
    await until('the player right of (7,0) after a swipe right', (p) => p[1] === 0 && p[0] >= 8);
    seen.push(`right, stopped by a tap at ${await tapStops('going right')}`);
    await swipe(cdp, middle, [middle[0] - far, middle[1] + 10]);
    await until('the player back at (6,0)', (p) => p.join() === '6,0');
    await swipe(cdp, middle, [middle[0] + 5, middle[1] + far]);
    await until('the player down column 6 after a swipe down', (p) => p[0] === 6 && p[1] >= 3);
    const low = await tapStops('going down');
    seen.push(`down, stopped by a tap at ${low}`);
    await swipe(cdp, middle, [middle[0], middle[1] - far]);
    await until('the player up column 6 after a swipe up', (p) => p[0] === 6 && p[1] < low[1]);
    seen.push(`up, stopped by a tap at ${await tapStops('going up')}`);
    return seen.join('; ');
  });
  await check('a tap on "fechar" ends the game', async () => {
    const b = await page.locator('button.tela-button').boundingBox();
    await page.touchscreen.tap(b.x + b.width / 2, b.y + b.height / 2);
    return checkEnded(gp, 'a tap on "fechar"');
  });
  await check('no console error or uncaught exception (phone)', () => checkNoErrors(gp));
  await gp.close();

  // The narrowest phone the page is made for.
  const small = await GamePage.open(browser, 'phone320', url, {
    scale: 2,
    viewport: { width: 320, height: 568 },
    touch: true,
  });
  await check('at 320 x 568 the form still fits whole and the board reads', async () => {
    const fit = await small.page.evaluate(() => {
      const r = document.querySelector('div.tela-form').getBoundingClientRect();
      return {
        right: r.right,
        bottom: r.bottom,
        scroll: [document.scrollingElement.scrollWidth, document.scrollingElement.scrollHeight],
      };
    });
    expect(
      fit.right <= 320 && fit.bottom <= 568 && fit.scroll[0] <= 320 && fit.scroll[1] <= 568,
      `form to ${fit.right},${fit.bottom}, scroll size ${fit.scroll}`,
    );
    const result = checkStartBoard(small.loadedBoard, true);
    return `form to ${fit.right.toFixed(1)},${fit.bottom.toFixed(1)}; ${small.loadedBoard.lineSamples} line pixels silver, enemy at (${result.enemy.col},${result.enemy.row})`;
  });
  await small.close();
}

// A gesture of several fingers on the board, through the browser's own
// touch input. Each finger goes from `from` to `to` (CSS pixels from `at`);
// they touch down in order, the first being the one that steers, move
// together in five steps, and lift in the order `lift` gives.
async function gesture(cdp, at, fingers, lift) {
  const point = (f, t) => ({
    id: f.id,
    x: at[0] + f.from[0] + (f.to[0] - f.from[0]) * t,
    y: at[1] + f.from[1] + (f.to[1] - f.from[1]) * t,
  });
  const down = [];
  for (const f of fingers) {
    down.push(f);
    await cdp.send('Input.dispatchTouchEvent', {
      type: down.length === 1 ? 'touchStart' : 'touchMove',
      touchPoints: down.map((d) => point(d, 0)),
    });
  }
  for (let i = 1; i <= 5; ++i) {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: fingers.map((f) => point(f, i / 5)) });
  }
  // A finger left out of the points lifts; the last lifts with the end.
  let left = fingers.slice();
  for (const id of lift.slice(0, -1)) {
    left = left.filter((f) => f.id !== id);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: left.map((f) => point(f, 1)) });
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

// Only a one-finger swipe steers: a gesture of more fingers (a pinch, a
// swipe of two or three) does nothing to the game, and a finger that only
// rests on the board takes nothing from the one that steers, whichever lifts
// first. Each row on a new game, the player standing at (10,0) with room to
// go left to (6,0) and right to (14,0).
async function fingersFlow(browser, url) {
  const gp = await GamePage.open(browser, 'fingers', url, {
    scale: 2,
    viewport: { width: 360, height: 740 },
    touch: true,
  });
  const page = gp.page;
  const cdp = await page.context().newCDPSession(page);
  const still = (id, x, y = 0) => ({ id, from: [x, y], to: [x, y] });
  const move = (id, x, y, dx, dy) => ({ id, from: [x, y], to: [x + dx, y + dy] });
  const rows = [
    {
      what: 'a pinch apart, the steering finger lifting first',
      fingers: [move(1, -10, 0, -60, 0), move(2, 10, 0, 60, 0)],
      lift: [1, 2],
      want: 'stands',
    },
    {
      what: 'a pinch apart, the other finger lifting first',
      fingers: [move(1, -10, 0, -60, 0), move(2, 10, 0, 60, 0)],
      lift: [2, 1],
      want: 'stands',
    },
    {
      what: 'a pinch together',
      fingers: [move(1, 70, 0, -60, 0), move(2, -70, 0, 60, 0)],
      lift: [1, 2],
      want: 'stands',
    },
    {
      what: 'two fingers swiping right together',
      fingers: [move(1, 0, -20, 60, 0), move(2, 0, 20, 60, 0)],
      lift: [1, 2],
      want: 'stands',
    },
    {
      what: 'three fingers swiping left together',
      fingers: [move(1, 0, -30, -60, 0), move(2, 0, 0, -60, 0), move(3, 0, 30, -60, 0)],
      lift: [3, 2, 1],
      want: 'stands',
    },
    {
      what: 'a swipe left while a second finger rests and lifts first',
      fingers: [move(1, 0, 0, -60, 0), still(2, 80, 60)],
      lift: [2, 1],
      want: 'left',
    },
    {
      what: 'a swipe right while a second finger rests and lifts after it',
      fingers: [move(1, 0, 0, 60, 0), still(2, -80, 60)],
      lift: [1, 2],
      want: 'right',
    },
    {
      what: 'a tap of two fingers while the player goes right',
      before: 'd',
      fingers: [still(1, 0, 0), still(2, 40, 0)],
      lift: [1, 2],
      want: 'right',
    },
  ];
  const seen = [];
  await check(
    'a gesture of more fingers does nothing; a resting finger leaves the steering one its swipe',
    async () => {
      for (const row of rows) {
        if (seen.length) await gp.load(url);
        const { reader } = checkStartBoard(gp.loadedBoard, true);
        const where = async () => {
          const p = await positions(gp, reader);
          return p.players.length === 1 ? p.players[0] : null;
        };
        if (row.before) await page.keyboard.press(row.before);
        const box = await page.locator('canvas.tela-grid').boundingBox();
        await gesture(cdp, [box.x + box.width / 2, box.y + box.height / 2], row.fingers, row.lift);
        if (row.want === 'stands') {
          await sleep(1300);
          const at = await where();
          expect(at && at.join() === '10,0', `${row.what}: the player went to ${at}`);
        } else {
          const test = row.want === 'left' ? (p) => p[0] <= 7 : (p) => p[0] >= 13;
          await waitFor(
            `${row.what}: the player going ${row.want}`,
            4,
            async () => {
              const at = await where();
              return at && at[1] === 0 && test(at);
            },
            100,
          );
        }
        seen.push(`${row.what}: ${row.want === 'stands' ? 'the player stood' : `went ${row.want}`}`);
      }
      return seen.join('; ');
    },
  );
  await check('no console error or uncaught exception (fingers)', () => checkNoErrors(gp));
  await gp.close();
}

// Silver lines and the board's size on the screen where the form is drawn
// at another scale: read off the grid's backing store, which the page maps
// one to one onto the device pixels the canvas covers. A line is a column
// (or row) of the store that is silver over most of the grid; each must be
// there, at least one device pixel wide.
const linesSeen = (page) =>
  page.evaluate(() => {
    const canvas = document.querySelector('canvas.tela-grid');
    const { width, height } = canvas;
    const data = canvas.getContext('2d').getImageData(0, 0, width, height).data;
    const silver = (x, y) => {
      const o = (y * width + x) * 4;
      return data[o] === 192 && data[o + 1] === 192 && data[o + 2] === 192;
    };
    // The lines' widths in pixels, and how far the silver length of the
    // shortest line falls short of the longest's: every line runs the
    // board's whole length, so a cell painted over one shows as a gap.
    // Returns [widths, shortfall].
    const runs = (n, m, at) => {
      const found = [];
      const lengths = [];
      let run = 0;
      for (let i = 0; i <= n; ++i) {
        let count = 0;
        for (let j = 0; i < n && j < m; ++j) count += at(i, j);
        if (i < n && count >= 0.75 * m) {
          ++run;
          lengths.push(count);
        } else if (run) {
          found.push(run);
          run = 0;
        }
      }
      return [found, lengths.length ? Math.max(...lengths) - Math.min(...lengths) : 0];
    };
    const r = canvas.getBoundingClientRect();
    const d = devicePixelRatio;
    const form = document.querySelector('div.tela-form');
    const [across, acrossGap] = runs(width, height, (x, y) => silver(x, y));
    const [down, downGap] = runs(height, width, (y, x) => silver(x, y));
    return {
      across,
      down,
      gaps: [acrossGap, downGap],
      backing: [width, height],
      device: [Math.round(r.right * d) - Math.round(r.left * d), Math.round(r.bottom * d) - Math.round(r.top * d)],
      shrunk: getComputedStyle(form).transform !== 'none',
      scrolls:
        document.scrollingElement.scrollWidth > innerWidth || document.scrollingElement.scrollHeight > innerHeight,
      fits: (({ right, bottom }) => right <= innerWidth && bottom <= innerHeight)(form.getBoundingClientRect()),
    };
  });
const describeLines = (l) =>
  `${l.across.length} lines across (${Math.min(...l.across)} px and more), ${l.down.length} down (${Math.min(...l.down)} px and more)`;
function expectLines(l, where) {
  expect(
    l.across.length === 20 && l.down.length === 18 && Math.min(...l.across, ...l.down) >= 1,
    `${where}: ${describeLines(l)}, expected 20 and 18`,
  );
  // A cell painted afresh must leave its lines whole; a pixel of play is
  // allowed for the focus frame's dots where a line meets the current cell.
  expect(
    Math.max(...l.gaps) <= 2,
    `${where}: a line is ${l.gaps[0]} pixels shorter than another across, ${l.gaps[1]} down`,
  );
  expect(
    l.backing.join() === l.device.join(),
    `${where}: a backing store of ${l.backing.join(' x ')} for ${l.device.join(' x ')} device pixels`,
  );
}
// Waits for the board to be drawn afresh after a change of scale.
async function settled(page) {
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  await sleep(400);
}

async function scaleFlow(browser, url) {
  for (const width of [320, 360, 400]) {
    const gp = await GamePage.open(browser, `narrow${width}`, url, { viewport: { width, height: 700 } });
    await check(
      `a window ${width} CSS pixels wide at ratio 1: every grid line silver, after some ticks too`,
      async () => {
        // The enemy's first steps paint their cells afresh.
        await sleep(1000);
        const l = await linesSeen(gp.page);
        expectLines(l, `${width} px`);
        expect(l.shrunk && l.fits, `the form does not fit shrunk: ${JSON.stringify(l)}`);
        return `${describeLines(l)} on a store of ${l.backing.join(' x ')}`;
      },
    );
    await gp.close();
  }
  // Zoom on a 1280 x 800 window: the browser gives the page a device pixel
  // ratio of the zoom and a viewport of the window's size over it, as
  // Chromium's zoom does.
  const gp = await GamePage.open(browser, 'zoom', url, { viewport: { width: 1280, height: 800 } });
  const cdp = await gp.page.context().newCDPSession(gp.page);
  const seen = [];
  let before = null;
  for (const zoom of [1, 0.67, 0.9, 1.5, 2, 3]) {
    await check(
      `at ${Math.round(zoom * 100)} % zoom every grid line is silver, and zooming in never makes the board smaller`,
      async () => {
        await cdp.send('Emulation.setDeviceMetricsOverride', {
          width: Math.round(1280 / zoom),
          height: Math.round(800 / zoom),
          deviceScaleFactor: zoom,
          mobile: false,
        });
        await settled(gp.page);
        const l = await linesSeen(gp.page);
        expectLines(l, `${zoom * 100} %`);
        if (before && zoom > before.zoom) {
          expect(
            l.device[0] >= before.device[0],
            `from ${before.zoom * 100} % to ${zoom * 100} % the board went from ${before.device[0]} to ${l.device[0]} device pixels wide`,
          );
        }
        if (!l.fits) {
          expect(
            !l.shrunk && l.scrolls,
            `at ${zoom * 100} % the form does not fit, and ${l.shrunk ? 'is shrunk' : 'the page does not scroll'}`,
          );
        }
        before = { zoom, device: l.device };
        seen.push(`${zoom * 100} %: ${l.device[0]} px wide${l.fits ? '' : ', scrolling'}`);
        return `${describeLines(l)}, the board ${l.device.join(' x ')} device pixels${l.fits ? '' : ', the page scrolls'}`;
      },
    );
  }
  await check('no console error or uncaught exception (zoom)', () => checkNoErrors(gp));
  await gp.close();
}

// Clicks that land on nothing that takes the focus leave it where it was.
async function focusFlow(browser, url) {
  const gp = await GamePage.open(browser, 'focus', url);
  const page = gp.page;
  const reader = new Reader(learnTemplates(gp.loadedBoard));
  await check("a click on the label, the form's face or the page around it leaves the keys with the game", async () => {
    const spots = await page.evaluate(() => {
      const form = document.querySelector('div.tela-form').getBoundingClientRect();
      const label = document.querySelector('span.tela-label').getBoundingClientRect();
      return [
        ['the label', label.left + label.width / 2, label.top + label.height / 2],
        ["the form's face", form.left + 450, form.top + 300],
        ["the page's margin", 6, 6],
        ['the page below the form', 600, form.bottom + 60],
      ];
    });
    for (const [what, x, y] of spots) {
      await page.mouse.click(x, y);
      const active = await gp.activeElement();
      expect(active === 'canvas.tela-grid', `after a click on ${what} the focus is on ${active}`);
    }
    await page.keyboard.press('a');
    await waitFor(
      'the player leaving (10,0) after the clicks',
      5,
      async () => {
        const p = await positions(gp, reader);
        return p.players.length === 1 && p.players[0][0] < 10;
      },
      50,
    );
    await page.keyboard.press('Tab');
    await page.mouse.click(spots[1][1], spots[1][2]);
    const onButton = await gp.activeElement();
    expect(onButton === 'button.tela-button', `a click on the form's face took the focus from "fechar" to ${onButton}`);
    return `${spots.map(([w]) => w).join(', ')}: the grid kept the focus and "a" steered; "fechar" kept it too`;
  });
  await check("the browser's context menu does not open on the board", async () => {
    await page.click('canvas.tela-grid', { button: 'right', position: { x: 100, y: 100 } });
    await sleep(100);
    const menus = (await gp.probe()).menus;
    expect(
      menus.length === 1 && menus[0].target === 'CANVAS' && menus[0].prevented,
      `context menu events: ${JSON.stringify(menus)}`,
    );
    return 'contextmenu on the canvas prevented';
  });
  await check('no console error or uncaught exception (focus)', () => checkNoErrors(gp));
  await gp.close();
}

// A hidden page's tick stops and goes on where it was once shown. Headless
// Chromium keeps every page visible whatever is done to its window (another
// tab in front, the window minimised), so the page is told it is hidden as
// the browser tells it: document.visibilityState and a visibilitychange.
async function hiddenFlow(browser, url) {
  const gp = await GamePage.open(browser, 'hidden', url);
  const page = gp.page;
  const reader = new Reader(learnTemplates(gp.loadedBoard));
  const setHidden = (hidden) =>
    page.evaluate((h) => {
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
      document.dispatchEvent(new Event('visibilitychange'));
      return performance.now();
    }, hidden);
  await check(
    'while the page is hidden no tick runs and the player stands; shown, the tick goes on at its cadence, no burst',
    async () => {
      await page.keyboard.press('a');
      await waitFor(
        'the player leaving (10,0)',
        5,
        async () => {
          const p = await positions(gp, reader);
          return p.players.length === 1 && p.players[0][0] <= 9;
        },
        50,
      );
      const hiddenAt = await setHidden(true);
      const before = await positions(gp, reader);
      const ticksBefore = (await gp.probe()).timerTimes.length;
      await sleep(2000);
      const during = await positions(gp, reader);
      const ticksDuring = (await gp.probe()).timerTimes.length - ticksBefore;
      expect(ticksDuring === 0, `${ticksDuring} short timer callbacks ran in 2 s hidden`);
      expect(
        before.players.join(';') === during.players.join(';'),
        `hidden, the player went from ${before.players} to ${during.players}`,
      );
      const shownAt = await setHidden(false);
      await sleep(1300);
      const times = (await gp.probe()).timerTimes.filter((t) => t > shownAt);
      const after = await positions(gp, reader);
      expect(
        times.length >= 3 && times.length <= 5,
        `${times.length} tick callbacks in 1.3 s after showing: ${times.map((t) => (t - shownAt).toFixed(0)).join(', ')} ms`,
      );
      expect(
        times[0] - shownAt <= 350,
        `the first tick after showing came ${(times[0] - shownAt).toFixed(0)} ms later`,
      );
      const gaps = times.slice(1).map((t, i) => t - times[i]);
      expect(
        gaps.every((g) => g > 200),
        `ticks after showing came ${gaps.map((g) => g.toFixed(0)).join(', ')} ms apart`,
      );
      expect(
        after.players.length === 1 && after.players[0][0] < during.players[0][0],
        `shown again, the player stays at ${after.players}`,
      );
      return `hidden ${((shownAt - hiddenAt) / 1000).toFixed(1)} s: no tick, the player at ${during.players}; shown: first tick after ${(times[0] - shownAt).toFixed(0)} ms, then ${gaps.map((g) => g.toFixed(0)).join(', ')} ms apart, the player on to ${after.players}`;
    },
  );
  await check('no console error or uncaught exception (hidden)', () => checkNoErrors(gp));
  await gp.close();
}

// Chases the enemy until the game-over box opens: each tick, read where the
// player and the enemy are and steer along a shortest path round the walls.
async function chase(gp, reader, seconds) {
  const page = gp.page;
  const deadline = Date.now() + seconds * 1000;
  let lastKey = null;
  let lastSeen = '';
  let ticks = 0;
  const began = Date.now();
  while (Date.now() < deadline) {
    if ((await gp.state()).boxOpen) {
      return { seconds: (Date.now() - began) / 1000, ticks };
    }
    const p = await positions(gp, reader).catch(() => null);
    if (p === null) {
      continue;
    }
    const seen = `${p.players.join(';')}|${p.enemies.join(';')}`;
    if (seen !== lastSeen) {
      ++ticks;
      lastSeen = seen;
    }
    let key = null;
    if (p.players.length === 1 && p.enemies.length === 1) {
      key = firstStep(p.players[0], p.enemies[0]);
    } else if (p.players.length === 0 && p.enemies.length === 1) {
      // The enemy stands on the player: any step clears the enemy's cell.
      const [c, r] = p.enemies[0];
      const free = [
        ['a', -1, 0],
        ['d', 1, 0],
        ['w', 0, -1],
        ['s', 0, 1],
      ].find(([, dc, dr]) => c + dc >= 0 && c + dc < 20 && r + dr >= 0 && r + dr < 18 && !isWall(c + dc, r + dr));
      key = free ? free[0] : null;
    }
    if (key && key !== lastKey) {
      await page.keyboard.press(key);
      lastKey = key;
    }
    await sleep(60);
  }
  throw new CheckFailed(
    `no game over within ${seconds} s of chasing (${ticks} changes seen); the board now:\n${drawTexts((await positions(gp, reader)).texts)}`,
  );
}

// Four games chased at once, each box dismissed a different way.
// Each box first gets a key and a click behind it, which must leave the focus
// on OK; then the keys go where the box has the focus.
const dismissals = [
  { how: 'a click on OK', dismiss: (page) => page.click('dialog.tela-box button') },
  { how: 'Return', dismiss: (page) => page.keyboard.press('Enter') },
  { how: 'Space on OK', dismiss: (page) => page.keyboard.press(' ') },
  { how: 'Escape', dismiss: (page) => page.keyboard.press('Escape') },
];

async function chaseFlow(browser, url, chaseSeconds) {
  const games = await Promise.all(
    dismissals.map(async ({ how, dismiss }, i) => {
      const gp = await GamePage.open(browser, `chase${i + 1}`, url);
      const board = await gp.waitForBoard();
      // The templates come from this page's own first shot: the player has not
      // moved before a key, and walls never change.
      return { gp, how, dismiss, reader: new Reader(learnTemplates(board)) };
    }),
  );
  let results;
  await check(
    `a scripted chase catches the enemy in ${games.length} games at once, within ${chaseSeconds} s`,
    async () => {
      results = await Promise.all(games.map((g) => chase(g.gp, g.reader, chaseSeconds)));
      return results.map((r, i) => `game ${i + 1} ${r.seconds.toFixed(1)} s`).join(', ');
    },
  );
  for (const [i, g] of games.entries()) {
    const { gp, how } = g;
    const page = gp.page;
    await check(`game ${i + 1}: the box says ":/" and "Game Over" with one OK button`, async () => {
      const box = await page.evaluate(() => {
        const d = document.querySelector('dialog.tela-box');
        return {
          open: d?.open ?? false,
          modal: d?.matches(':modal') ?? false,
          caption: d?.querySelector('.tela-box-caption')?.textContent.trim(),
          text: d?.querySelector('.tela-box-text')?.textContent.trim(),
          buttons: [...(d?.querySelectorAll('button') ?? [])].map((b) => b.textContent.trim()),
          focus: d?.contains(document.activeElement) ? document.activeElement.tagName.toLowerCase() : 'outside the box',
        };
      });
      await gp.page.screenshot({ path: path.join(outDir, `${gp.name}-box.png`) });
      expect(box.open && box.modal, `the box is ${box.open ? 'open but not modal' : 'not open'}`);
      expect(
        box.caption === ':/' && box.text === 'Game Over',
        `caption ${JSON.stringify(box.caption)}, text ${JSON.stringify(box.text)}`,
      );
      expect(box.buttons.length === 1 && box.buttons[0] === 'OK', `buttons ${JSON.stringify(box.buttons)}`);
      return `modal, ":/", "Game Over", [OK]; the focus on ${box.focus}`;
    });
    await check(`game ${i + 1}: while the box is open no tick runs and the page takes no other input`, async () => {
      const shot1 = await gp.shot();
      const label1 = await gp.label();
      // A key for the grid and a click where "fechar" stands: neither may reach
      // the game behind the box.
      await page.keyboard.press('d');
      const fechar = await page.locator('button.tela-button').boundingBox();
      await page.mouse.click(fechar.x + fechar.width / 2, fechar.y + fechar.height / 2);
      await sleep(1000);
      const shot2 = await gp.shot();
      const label2 = await gp.label();
      const state = await gp.state();
      expect(
        state.boxOpen && state.form && state.ended === null,
        `after a key and a click behind the box: ${JSON.stringify(state)}`,
      );
      const focus = await page.evaluate(() => {
        const d = document.querySelector('dialog.tela-box');
        const e = document.activeElement;
        return d.contains(e) && e.tagName === 'BUTTON'
          ? 'OK'
          : e
            ? `${e.tagName.toLowerCase()}${e.className ? `.${e.className}` : ''}`
            : 'none';
      });
      expect(focus === 'OK', `after a key and a click behind the box the focus is on ${focus}, not on OK`);
      expect(label1 === label2, `the score went from ${label1} to ${label2} while the box was open`);
      // The box stands over part of the grid, and its button's focus ring may
      // change with the click; the board is every pixel of the grid outside it.
      const cover = await page.evaluate(() => {
        const d = document.querySelector('dialog.tela-box').getBoundingClientRect();
        const c = document.querySelector('canvas.tela-grid').getBoundingClientRect();
        return {
          left: d.left - c.left - 6,
          top: d.top - c.top - 6,
          right: d.right - c.left + 6,
          bottom: d.bottom - c.top + 6,
        };
      });
      const a = decodePng(shot1);
      const b = decodePng(shot2);
      let differ = 0;
      let compared = 0;
      for (let y = 0; y < a.height; ++y) {
        for (let x = 0; x < a.width; ++x) {
          const cx = x / gp.scale;
          const cy = y / gp.scale;
          if (cx >= cover.left && cx < cover.right && cy >= cover.top && cy < cover.bottom) {
            continue;
          }
          const k = (y * a.width + x) * 4;
          ++compared;
          differ += a.data[k] !== b.data[k] || a.data[k + 1] !== b.data[k + 1] || a.data[k + 2] !== b.data[k + 2];
        }
      }
      if (differ > 0) {
        await writeFile(path.join(outDir, `${gp.name}-box-open-1.png`), shot1);
        await writeFile(path.join(outDir, `${gp.name}-box-open-2.png`), shot2);
        throw new CheckFailed(
          `the board changed while the box was open: ${differ} of ${compared} pixels outside the box differ between ${gp.name}-box-open-1.png and -2.png`,
        );
      }
      expect(
        compared > a.width * a.height * 0.5,
        `the box covers most of the grid (${compared} pixels left to compare)`,
      );
      return `board (${compared} pixels beside the box) and score (${label2}) unchanged over 1 s; "d" and a click on "fechar" behind the box changed nothing, the focus still on OK`;
    });
    await check(`game ${i + 1}: ${how} dismisses the box and ends the game`, async () => {
      await g.dismiss(page);
      return checkEnded(gp, `${how} in the box`);
    });
    await check(`game ${i + 1}: the end line's link starts a new game`, async () => {
      await Promise.all([page.waitForEvent('load'), page.click('p.tela-ended a')]);
      const board = await gp.waitForBoard();
      const { labels } = await gp.probe();
      expect(labels[0] === 'score', `the new game's label showed ${JSON.stringify(labels[0])} first`);
      const texts = g.reader.texts(board);
      expect(
        texts[0][10] === 'P' && find(texts, 'P').length === 1,
        `the new board has the player at ${JSON.stringify(find(texts, 'P'))}`,
      );
      expect(enemyCells(board).full.length === 1, 'the new board has no single enemy square');
      const state = await gp.state();
      expect(state.form && state.ended === null, `the new page: ${JSON.stringify(state)}`);
      return 'the board again with the player at (10,0) and the enemy, the label "score" first';
    });
    await check(`no console error or uncaught exception (${gp.name})`, () => checkNoErrors(gp));
    await gp.close();
  }
}

// --- The run ------------------------------------------------------------------------

let server = null;
let browser = null;
const cleanup = cleanupOnExit(async () => {
  await browser?.close().catch(() => {});
  await server?.stop();
});

let status = 0;
try {
  await mkdir(outDir, { recursive: true });
  // The shots of an earlier run's failures would read as this run's.
  for (const name of await readdir(outDir)) {
    if (name.endsWith('.png')) {
      await rm(path.join(outDir, name), { force: true });
    }
  }
  for (const file of ['tela.html', 'tela.js', 'tela.wasm']) {
    await access(path.join(appDir, file)).catch(() => {
      throw new CheckFailed(`the app folder ${appDir} has no ${file}: build the web preset first`);
    });
  }
  server = await serveFolder(appDir);
  const url = `http://127.0.0.1:${server.port}/tela.html`;
  browser = await launchChromium();
  say(`serving ${appDir} at ${url}; Chromium ${browser.version()}; screenshots in ${outDir}`);
  const chaseSeconds = Number(process.env.TELA_CHASE_SECONDS ?? 180);
  // A failed check ends its own flow; the other flows still run, each on
  // pages of its own, so that one run tells everything that is wrong.
  const flows = [
    ['main', () => mainFlow(browser, url)],
    ['dpr2', () => dpr2Flow(browser, url)],
    [
      'ratios',
      async () => {
        for (const scale of [1.25, 1.5, 3]) {
          await ratioFlow(browser, url, scale);
        }
      },
    ],
    ['phone', () => phoneFlow(browser, url)],
    ['focus', () => focusFlow(browser, url)],
    ['hidden', () => hiddenFlow(browser, url)],
    ['arrows', () => arrowsFlow(browser, url)],
    ['fingers', () => fingersFlow(browser, url)],
    ['scale', () => scaleFlow(browser, url)],
    ['chase', () => chaseFlow(browser, url, chaseSeconds)],
  ];
  for (const [name, flow] of flows) {
    if (!only.includes(name)) {
      continue;
    }
    const opened = pages.length;
    try {
      await flow();
    } catch (error) {
      status = 1;
      if (!(error instanceof CheckFailed)) {
        ++failed;
        say(`FAIL - the ${name} flow itself: ${error.stack ?? error}`);
      }
      say(`the ${name} flow stopped at its first failure`);
    }
    for (const gp of pages.slice(opened)) {
      await gp.close();
    }
  }
} catch (error) {
  status = 1;
  if (!(error instanceof CheckFailed)) {
    say(`FAIL - the run itself: ${error.stack ?? error}`);
    ++failed;
  }
} finally {
  await cleanup();
}
say(`${passed} passed, ${failed} failed in ${secondsSinceStart()} s`);
process.exit(status);
