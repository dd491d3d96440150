// SPDX-License-Identifier: MIT
// The page as a screen reader finds it: Chromium's accessibility tree, read
// over the DevTools protocol while a game is played. The controls and the
// start board as the table every accessibility suite runs has them
// (tests/support/access_cases.h), the board as a grid of named cells and its
// current cell, the live regions and what the reading keys say in them, the
// score quiet while the game runs, the box as an alert dialog, the focus after
// the end, and forced colours: the canvas in the system colours, and back.
// axe-core's rules run over the page twice.
//
// usage: node tests/web/access.mjs <app folder>
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import {
  accessRoles,
  cellNames as cellWords,
  cols,
  controlCases,
  edge,
  enemyRgb,
  firstStep,
  lineRgb,
  pitch,
  placeOf,
  rows,
  startCells,
  startText,
} from './lib/board.mjs';
import { cleanupOnExit, launchChromium, serveFolder, webTestsDir } from './lib/browser.mjs';

const appDir = path.resolve(process.argv[2] ?? '');
const cellNames = new Set(cellWords.values());
// The roles of the table's words as ARIA has them on the page, and as
// Chromium's tree names them: the form is an application (a region would do),
// a label's text is text, or a status where it is one.
const ariaRoles = {
  window: ['application', 'region'],
  table: ['grid', 'table'],
  cell: ['gridcell', 'cell'],
  text: ['status', 'StaticText'],
  button: ['button'],
};
for (const role of accessRoles) {
  if (!ariaRoles[role]) {
    throw new Error(`tests/support/access_cases.h has the role ${role}, which this test has no ARIA role for`);
  }
}
const windowCase = controlCases.find((c) => c.role === 'window');
const buttonCase = controlCases.find((c) => c.role === 'button');
const scoreCase = controlCases.find((c) => c.role === 'text');
const you = cellWords.get('P');
const enemy = cellWords.get('F');
const wall = cellWords.get('X');
const plainNames = [cellWords.get(''), cellWords.get('*')];
// The layer's interval between two announcements of a live label (TLabel::LiveInterval).
const liveInterval = 5000;

let server;
let browser;
const cleanup = cleanupOnExit(async () => {
  await browser?.close().catch(() => {});
  await server?.stop();
});

// Records, in the page, every change of the two live regions as it happens,
// with the board's cell names at that moment: the program writes both in
// one go, before any other event can run. And the board's names as its rows
// join the page, named, before the first tick can change a cell.
const recorder = () => {
  const names = () =>
    [...document.querySelectorAll('[role=row]')].map((row) =>
      [...row.querySelectorAll('[role=gridcell]')].map((cell) => cell.textContent),
    );
  window.__said = { polite: [], assertive: [] };
  window.__prevented = [];
  window.addEventListener('keydown', (e) => e.defaultPrevented && window.__prevented.push(e.key));
  window.__firstBoard = null;
  const watch = () => {
    if (!window.__firstBoard && document.querySelector('[role=row]')) {
      window.__firstBoard = names();
    }
    for (const level of ['polite', 'assertive']) {
      const region = document.getElementById(`tela-live-${level}`);
      if (!region || region.__watched) {
        continue;
      }
      region.__watched = true;
      new MutationObserver(() => {
        window.__said[level].push({ text: region.textContent, at: performance.now(), board: names() });
      }).observe(region, { subtree: true, childList: true, characterData: true });
    }
  };
  new MutationObserver(watch).observe(document, { subtree: true, childList: true });
};

// The tree as Chromium gives it, with what a test asks of it.
async function axTree(cdp) {
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  const byId = new Map(nodes.map((n) => [n.nodeId, n]));
  const prop = (n, name) => n.properties?.find((p) => p.name === name)?.value;
  // The exposed nodes below `n` of this role (or of one of these), looking
  // through ignored ones.
  const below = (n, role) => {
    const roles = [role].flat();
    const out = [];
    const walk = (id) => {
      const c = byId.get(id);
      if (!c) {
        return;
      }
      if (!c.ignored && roles.includes(c.role?.value)) {
        out.push(c);
        return;
      }
      (c.childIds ?? []).forEach(walk);
    };
    (n.childIds ?? []).forEach(walk);
    return out;
  };
  const text = (n) =>
    below(n, 'StaticText')
      .map((t) => t.name?.value ?? '')
      .join('');
  const find = (f) => nodes.filter((n) => !n.ignored && f(n));
  return { nodes, prop, below, text, find, role: (n) => n.role?.value, name: (n) => n.name?.value ?? '' };
}

function gridOf(ax) {
  const grids = ax.find((n) => ariaRoles.table.includes(ax.role(n)));
  assert.equal(grids.length, 1, `one grid in the tree, found ${grids.length}`);
  return grids[0];
}

// The cells' names, row by row, off the tree.
function gridNames(ax, grid) {
  return ax.below(grid, 'row').map((row) => ax.below(row, ariaRoles.cell).map((cell) => ax.name(cell)));
}

function findName(board, wanted) {
  for (const [r, line] of board.entries()) {
    const c = line.indexOf(wanted);
    if (c >= 0) {
      return [c, r];
    }
  }
  return null;
}

// A text as a regular expression that matches it alone.
const escaped = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
// The name of a label that counts, as it says its number after it: the
// table gives it before the first tick, and the page's has ticked by now.
const counted = (c) => new RegExp(`^${escaped(c.name)} -?\\d+$`);

// What F2 says of this board, from the cells' names alone.
function whereAmI(board) {
  const [c, r] = findName(board, you);
  const at = (cc, rr) => board[rr]?.[cc] ?? 'edge';
  return `${placeOf(c, r)}; left ${at(c - 1, r)}, right ${at(c + 1, r)}, up ${at(c, r - 1)}, down ${at(c, r + 1)}`;
}

// Pixels of the canvas's backing store at points given in the grid's client
// coordinates, with the cells' names of the same moment.
async function pixels(page, points) {
  return page.evaluate(
    ({ points, edge }) => {
      const canvas = document.querySelector('canvas.tela-grid');
      const scale = canvas.width / canvas.clientWidth;
      const c = canvas.getContext('2d');
      return points.map(([x, y]) => [
        ...c.getImageData(Math.floor((x + edge) * scale), Math.floor((y + edge) * scale), 1, 1).data.slice(0, 3),
      ]);
    },
    { points, edge },
  );
}

// The system colours as the page's CSS resolves them now.
function systemColours(page) {
  return page.evaluate(() => {
    const probe = document.createElement('span');
    probe.style.forcedColorAdjust = 'none';
    document.body.appendChild(probe);
    const out = {};
    for (const name of ['Canvas', 'CanvasText', 'Highlight', 'ButtonText']) {
      probe.style.color = name;
      out[name] = getComputedStyle(probe).color.match(/\d+/g).slice(0, 3).map(Number);
    }
    probe.remove();
    return out;
  });
}

async function until(what, seconds, f) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const value = await f();
    if (value) {
      return value;
    }
    if (Date.now() > deadline) {
      assert.fail(`${what}: not within ${seconds} s`);
    }
    await sleep(50);
  }
}

// axe-core's rules over the whole page, as an accessibility reviewer runs
// them. The page's heading belongs to tela.html, which has none yet.
async function axeViolations(page) {
  if (!(await page.evaluate(() => 'axe' in window))) {
    // Evaluated as the DevTools console would, since the page's own policy
    // lets no inline script in.
    await page.evaluate(await readFile(path.join(webTestsDir, 'node_modules', 'axe-core', 'axe.min.js'), 'utf8'));
  }
  return page.evaluate(async () => {
    const result = await window.axe.run(document, { rules: { 'page-has-heading-one': { enabled: false } } });
    return result.violations.map(
      (v) =>
        `${v.id}: ${v.nodes
          .map((n) => n.target.join(' '))
          .slice(0, 3)
          .join(', ')}`,
    );
  });
}

const said = (page, level) => page.evaluate((level) => window.__said[level], level);

test("the page through Chromium's accessibility tree", async (t) => {
  server = await serveFolder(appDir);
  browser = await launchChromium(['--force-renderer-accessibility']);
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  await context.addInitScript(recorder);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  const cdp = await context.newCDPSession(page);
  await cdp.send('Accessibility.enable');
  const loaded = Date.now();
  await page.goto(`http://127.0.0.1:${server.port}/tela.html`, { waitUntil: 'load' });
  await page.waitForSelector('canvas.tela-grid');
  const keys = [];
  const press = async (key) => {
    await page.keyboard.press(key);
    keys.push(key);
  };

  await t.test(`the board is a focused grid of 18 rows of 20 named cells, one of them "${you}"`, async () => {
    const ax = await until('the board in the tree', 20, async () => {
      const ax = await axTree(cdp);
      const grid = ax.find((n) => ariaRoles.table.includes(ax.role(n)))[0];
      return grid && gridNames(ax, grid).flat().includes(you) && ax;
    });
    const grid = gridOf(ax);
    assert.equal(ax.prop(grid, 'focused')?.value, true, 'the grid has the focus');
    const board = gridNames(ax, grid);
    assert.equal(board.length, rows);
    for (const [r, line] of board.entries()) {
      assert.equal(line.length, cols, `row ${r + 1} has ${line.length} cells`);
      for (const name of line) {
        assert.ok(cellNames.has(name), `row ${r + 1} has a cell named ${JSON.stringify(name)}`);
      }
    }
    assert.equal(board.flat().filter((n) => n === you).length, 1, `one cell is "${you}"`);
    assert.equal(board.flat().filter((n) => n === enemy).length, 1, `one cell is "${enemy}"`);
    // The counts a reader announces, and the picture itself hidden behind the cells.
    const attrs = await page.evaluate(() => {
      const c = document.querySelector('canvas.tela-grid');
      return {
        rows: c.getAttribute('aria-rowcount'),
        cols: c.getAttribute('aria-colcount'),
        focused: document.activeElement === c,
      };
    });
    assert.deepEqual(attrs, { rows: String(rows), cols: String(cols), focused: true });
  });

  await t.test('each control has the role, the name and the description the shared table gives it', async () => {
    const ax = await axTree(cdp);
    const ofRole = (role) => ax.find((n) => ariaRoles[role].includes(ax.role(n)));
    const forms = ofRole('window').filter((n) => ax.name(n) === windowCase.name);
    const faults = [];
    for (const c of controlCases) {
      const roles = ariaRoles[c.role];
      const isNamed = (n) => ax.name(n) === c.name || (c.role === 'text' && counted(c).test(ax.name(n)));
      // The form's controls are in the form.
      const candidates = c.role === 'window' ? ofRole('window') : forms.flatMap((f) => ax.below(f, roles));
      const named = candidates.filter(isNamed);
      if (named.length !== 1) {
        const others = [...new Set(candidates.map((n) => JSON.stringify(ax.name(n))))].slice(0, 6);
        faults.push(
          `${c.what}: ${named.length} ${roles.join(' or ')} named "${c.name}" in the form, where it has ${others.join(', ') || 'none'}`,
        );
        continue;
      }
      const description = named[0].description?.value ?? '';
      if (!description.includes(c.described)) {
        faults.push(`${c.what} is described ${JSON.stringify(description)}, without "${c.described}"`);
      }
    }
    assert.deepEqual(faults, []);
  });

  await t.test(
    'the board as the page first shows it is the start board, its cells named as the shared table names them',
    async () => {
      // Names off the page's cells, which are what the tree names them by.
      const first = await page.evaluate(() => window.__firstBoard);
      assert.ok(first, "the board's rows were not seen joining the page");
      const faults = [];
      for (let row = 0; row < rows; ++row) {
        for (let col = 0; col < cols; ++col) {
          const want = cellWords.get(startText(col, row));
          if (first[row]?.[col] !== want) {
            faults.push(`(${col}, ${row}) is ${JSON.stringify(first[row]?.[col])}, not "${want}"`);
          }
        }
      }
      // The table's own cells, at the places a reader hears: on the page
      // the column and the row the cell has in the grid.
      for (const c of startCells) {
        if (first[c.row]?.[c.col] !== c.name) {
          faults.push(`${c.place} is ${JSON.stringify(first[c.row]?.[c.col])}, not "${c.name}"`);
        }
      }
      assert.deepEqual(faults, []);
    },
  );

  await t.test('the active descendant is the current cell, and follows ArrowRight and ArrowDown', async () => {
    const current = async () => {
      const ax = await axTree(cdp);
      const grid = gridOf(ax);
      const target = ax.prop(grid, 'activedescendant')?.relatedNodes?.[0]?.backendDOMNodeId;
      const cells = ax.below(grid, 'row').map((row) => ax.below(row, ariaRoles.cell));
      for (const [r, line] of cells.entries()) {
        const c = line.findIndex((cell) => cell.backendDOMNodeId === target);
        if (c >= 0) {
          return [c, r];
        }
      }
      return null;
    };
    // A moment after the grid takes the focus: a reader meets the grid first.
    await until('the first cell current at the start', 3, async () => JSON.stringify(await current()) === '[0,0]');
    await press('ArrowRight');
    await until('the active descendant at (1,0)', 3, async () => JSON.stringify(await current()) === '[1,0]');
    await press('ArrowDown');
    await until('the active descendant at (1,1)', 3, async () => JSON.stringify(await current()) === '[1,1]');
  });

  await t.test(`"${buttonCase.name}" is Portuguese, and the board says the reading keys`, async () => {
    const ax = await axTree(cdp);
    assert.equal(await page.evaluate(() => document.querySelector('button.tela-button').lang), 'pt');
    // The keys are the board's description, read when asked for, not text a
    // reader meets again and again as it reads the page through.
    assert.match(
      gridOf(ax).description?.value ?? '',
      /F2: where you are\. Shift\+F2: the score and the enemy\. F4: your row\. Shift\+F4: your column\. F8: pause\./,
    );
    const text = ax.nodes
      .filter((n) => ax.role(n) === 'StaticText')
      .map((n) => ax.name(n))
      .join('\n');
    assert.doesNotMatch(text, /F2: where you are/);
    // The game is one application named as the window, which keeps a
    // screen reader in its focus mode.
    const apps = ax.find((n) => ax.role(n) === 'application');
    assert.deepEqual(
      apps.map((n) => ax.name(n)),
      [windowCase.name],
    );
  });

  await t.test('a polite and an assertive live region; each reading key is answered in the assertive one', async () => {
    const ax = await axTree(cdp);
    const regions = ax
      .find((n) => ax.prop(n, 'live'))
      .map((n) => ax.prop(n, 'live').value)
      .sort();
    assert.deepEqual(regions, ['assertive', 'polite']);
    // The pause first, so that the board stands still while it is read.
    const cases = [
      ['F8', () => /^paused$/],
      ['F2', (board) => new RegExp(`^${escaped(whereAmI(board))}$`)],
      ['Shift+F2', () => /^score -?\d+; enemy (\d+ (left|right)(, \d+ (up|down))?|\d+ (up|down)|here)$/],
      ['F4', (board) => new RegExp(`^row ${findName(board, you)[1] + 1}: `)],
      ['Shift+F4', (board) => new RegExp(`^column ${findName(board, you)[0] + 1}: `)],
    ];
    for (const [key, expected] of cases) {
      const before = (await said(page, 'assertive')).length;
      await press(key);
      // Before the pause, the enemy coming beside the player may be told in between.
      const heard = await until(`an answer to ${key}`, 3, async () =>
        (await said(page, 'assertive')).slice(before).find((line) => !/^enemy (left|right|up|down)$/.test(line.text)),
      );
      assert.match(heard.text, expected(heard.board), `${key} said ${JSON.stringify(heard.text)}`);
    }
    // What the region holds is what the tree reads.
    const last = (await said(page, 'assertive')).at(-1).text;
    const tree = await axTree(cdp);
    const assertive = tree.find((n) => ax.prop(n, 'live')?.value === 'assertive')[0];
    assert.equal(tree.text(assertive), last);
    assert.deepEqual(await axeViolations(page), [], 'axe-core during the game');
    // The page takes none of these keys from the browser.
    const prevented = await page.evaluate(() => window.__prevented);
    assert.deepEqual(
      prevented.filter((k) => /^F\d/.test(k)),
      [],
    );
  });

  await t.test(
    'under forced colours the canvas takes the system colours, the enemy Highlight, the button an edge; and back',
    async () => {
      // Still paused: the board stands still while its pixels are read.
      const board = (await said(page, 'assertive')).at(-1).board;
      const [ec, er] = findName(board, enemy);
      // A plain cell far from the current one (1,1), the enemy and the player.
      let plain = null;
      for (const [r, line] of board.entries()) {
        for (const [c, name] of line.entries()) {
          if (!plain && r > 3 && plainNames.includes(name) && Math.abs(c - ec) + Math.abs(r - er) > 2) {
            plain = [c, r];
          }
        }
      }
      assert.ok(plain, 'a plain cell on the board');
      const points = [
        [plain[0] * pitch + 1, plain[1] * pitch + 1], // the cell's ground
        [plain[0] * pitch + pitch - 1, plain[1] * pitch + 5], // the line right of it
        [ec * pitch + 9, er * pitch + 9], // the enemy's square
      ];
      const buttonEdge = () =>
        page.evaluate(() => {
          const s = getComputedStyle(document.querySelector('button.tela-button'));
          return `${s.borderTopStyle} ${s.borderTopWidth}`;
        });
      const classic = [[255, 255, 255], lineRgb, enemyRgb];
      assert.deepEqual(await pixels(page, points), classic, 'the classic colours first');

      await cdp.send('Emulation.setEmulatedMedia', { features: [{ name: 'forced-colors', value: 'active' }] });
      const system = await systemColours(page);
      assert.notDeepEqual(system.Highlight, enemyRgb);
      const forced = [system.Canvas, system.CanvasText, system.Highlight];
      process.stdout.write(
        `# forced colours: Canvas ${system.Canvas}, CanvasText ${system.CanvasText}, Highlight ${system.Highlight}\n`,
      );
      await until(
        `the canvas in ${JSON.stringify(forced)}`,
        5,
        async () => JSON.stringify(await pixels(page, points)) === JSON.stringify(forced),
      );
      assert.equal(await buttonEdge(), 'solid 1px', `"${buttonCase.name}" keeps an edge`);

      await cdp.send('Emulation.setEmulatedMedia', { features: [{ name: 'forced-colors', value: 'none' }] });
      await until(
        'the canvas in the classic colours again',
        5,
        async () => JSON.stringify(await pixels(page, points)) === JSON.stringify(classic),
      );
      assert.notEqual(await buttonEdge(), 'solid 1px');
      await press('F8');
      await until('"playing"', 3, async () => (await said(page, 'assertive')).at(-1).text === 'playing');
    },
  );

  await t.test(
    `the score is not said by itself while the game runs, and is named "${scoreCase.name} N" for a reader that reviews`,
    async () => {
      // Longer than a live label waits between two changes.
      await sleep(liveInterval + 1000);
      const byItself = [...(await said(page, 'polite')), ...(await said(page, 'assertive'))].filter((line) =>
        counted(scoreCase).test(line.text),
      );
      assert.deepEqual(
        byItself.map((line) => line.text),
        [],
      );
      // The visible number says no more than the number; its hidden twin names it.
      const ax = await axTree(cdp);
      const named = ax.find((n) => ariaRoles.text.includes(ax.role(n)) && counted(scoreCase).test(ax.name(n)));
      assert.ok(named.length >= 1, `the score is in the tree as "${scoreCase.name} N"`);
    },
  );

  await t.test(
    'at the end the box is an alert dialog named ":/" described "Game Over" and the final score',
    async () => {
      // Chase the enemy by the cells' names alone.
      let last = null;
      await until('the game over box', 180, async () => {
        if (await page.evaluate(() => !!document.querySelector('dialog.tela-box[open]'))) {
          return true;
        }
        const board = await page.evaluate(() =>
          [...document.querySelectorAll('[role=row]')].map((row) =>
            [...row.querySelectorAll('[role=gridcell]')].map((cell) => cell.textContent),
          ),
        );
        const player = findName(board, you);
        const chased = findName(board, enemy);
        let key = player && chased ? firstStep(player, chased) : null;
        if (!player && chased) {
          // The enemy stands on the player: any step clears its cell.
          const [c, r] = chased;
          const free = [
            ['a', -1, 0],
            ['d', 1, 0],
            ['w', 0, -1],
            ['s', 0, 1],
          ].find(([, dc, dr]) => board[r + dr]?.[c + dc] && board[r + dr][c + dc] !== wall);
          key = free ? free[0] : null;
        }
        if (key && key !== last) {
          await press(key);
          last = key;
        }
        return false;
      });
      const ax = await axTree(cdp);
      const dialogs = ax.find((n) => ax.role(n) === 'alertdialog');
      assert.equal(dialogs.length, 1);
      assert.equal(ax.name(dialogs[0]), ':/');
      assert.equal(dialogs[0].description?.value, 'Game Over');
      assert.ok(ax.prop(dialogs[0], 'modal')?.value, 'the dialog is modal');
      const ok = ax.below(dialogs[0], 'button');
      assert.equal(ax.name(ok[0]), 'OK');
      assert.equal(ax.prop(ok[0], 'focused')?.value, true, 'OK has the focus');
      // OK says the whole box as it takes the focus, the final score said as
      // the box opened with it, which the inert page's live region would not
      // carry; and not in that region as well.
      assert.match(ok[0].description?.value ?? '', /^:\/ Game Over game over, score -?\d+$/);
      assert.doesNotMatch((await said(page, 'assertive')).at(-1)?.text ?? '', /^game over/);
      assert.deepEqual(await axeViolations(page), [], 'axe-core with the box open');
      // Modal: Tab and Shift+Tab keep the focus in the box, on its one button.
      const inBox = () =>
        page.evaluate(() => {
          const box = document.querySelector('dialog.tela-box[open]');
          return box && box.contains(document.activeElement) ? document.activeElement.textContent : null;
        });
      for (const key of ['Tab', 'Shift+Tab', 'Tab', 'Tab']) {
        await press(key);
        assert.equal(await inBox(), 'OK', `the focus after ${key}`);
      }
    },
  );

  await t.test('after the box the focus is on "Play again", and the end line is said', async () => {
    // Return closes the box wherever in it the focus is, as a reader may
    // have moved it off the button.
    await page.evaluate(() => {
      const text = document.querySelector('dialog.tela-box[open] .tela-box-text');
      text.tabIndex = -1;
      text.focus();
    });
    await press('Enter');
    const link = await until('the focus on a link', 5, async () => {
      const ax = await axTree(cdp);
      return ax.find((n) => ax.role(n) === 'link' && ax.prop(n, 'focused')?.value)[0];
    });
    assert.equal((await axTree(cdp)).name(link), 'Play again');
    assert.match((await said(page, 'assertive')).at(-1).text, /^The game is over\..* Play again$/);
  });

  assert.deepEqual(errors, []);
  process.stdout.write(`access: ${((Date.now() - loaded) / 1000).toFixed(1)} s, keys ${keys.length}\n`);
  await cleanup();
});
