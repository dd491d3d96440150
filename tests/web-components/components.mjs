// SPDX-License-Identifier: MIT
// The web back end's controls in headless Chromium, on the sample form's own
// page (probe.cpp): the table of key presses every back end runs, the focus
// chain, the button, selection by the mouse, arrows that do not scroll the
// page, the message box's modal loop, and the shared tables of the sample
// form that every back end runs. Input goes through the browser's own
// keyboard and mouse; what the form saw comes back as window.probeState.
//
//   node tests/web-components/components.mjs <folder of tela_web_probe.html>
import path from 'node:path';
import { cleanupOnExit, launchChromium, serveFolder } from '../web/lib/browser.mjs';

const [folder] = process.argv.slice(2);
if (!folder) {
  process.stderr.write('usage: node tests/web-components/components.mjs <folder of tela_web_probe.html>\n');
  process.exit(2);
}

const say = (line) => process.stdout.write(`web.components: ${line}\n`);
const failures = [];
const check = (ok, what) => {
  if (ok) say(`ok: ${what}`);
  else {
    failures.push(what);
    say(`FAILED: ${what}`);
  }
};

const server = await serveFolder(path.resolve(folder));
const browser = await launchChromium();
const cleanup = cleanupOnExit(async () => {
  await browser.close();
  await server.stop();
});

// The keys of a US layout by virtual-key code, as Playwright names them.
function keyName(vk) {
  if (vk >= 0x41 && vk <= 0x5a) return `Key${String.fromCharCode(vk)}`;
  if (vk >= 0x30 && vk <= 0x39) return `Digit${String.fromCharCode(vk)}`;
  if (vk >= 0x70 && vk <= 0x87) return `F${vk - 0x6f}`;
  return {
    0x08: 'Backspace',
    0x0d: 'Enter',
    0x10: 'Shift',
    0x11: 'Control',
    0x13: 'Pause',
    0x14: 'CapsLock',
    0x1b: 'Escape',
    0x20: 'Space',
    0x21: 'PageUp',
    0x22: 'PageDown',
    0x23: 'End',
    0x24: 'Home',
    0x25: 'ArrowLeft',
    0x26: 'ArrowUp',
    0x27: 'ArrowRight',
    0x28: 'ArrowDown',
    0x2d: 'Insert',
    0x2e: 'Delete',
  }[vk];
}

// Rows the browser cannot replay as the table means them.
const skipped = {
  altgr_letter: 'a US layout has no AltGr: Ctrl+Alt+Q types "q" there',
  f5_with_text: "F5 is the browser's reload; the row is about X11 giving F5 an escape sequence",
  f24: "Playwright's keyboard has no F24",
};

try {
  const context = await browser.newContext({ viewport: { width: 320, height: 150 } });
  const page = await context.newPage();
  const errors = [];
  page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(`http://127.0.0.1:${server.port}/tela_web_probe.html`);
  await page.waitForFunction(() => window.probeState && window.probeState.active === 'grid');
  const state = () => page.evaluate(() => window.probeState);
  // A character no key of the layout has, as an input method or another
  // layout delivers it: a key press with that text and no virtual key.
  const cdp = await context.newCDPSession(page);
  const pressText = async (text) => {
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key: text, text, unmodifiedText: text });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: text });
  };
  // Every event before a heartbeat is handled by the time it is published.
  const settled = async () => {
    const beats = (await state()).beats;
    await page.waitForFunction((b) => window.probeState.beats >= b + 2, beats);
    return state();
  };

  // --- The key table ---------------------------------------------------------------
  const table = await page.evaluate(() => window.probeKeys);
  check(table.length > 20, `the page hands over the key table (${table.length} rows)`);
  const wrong = [];
  let replayed = 0;
  for (const row of table) {
    if (skipped[row.name]) {
      say(`skip ${row.name}: ${skipped[row.name]}`);
      continue;
    }
    const mods = [
      row.shift & 4 ? 'Control' : null,
      row.shift & 2 ? 'Alt' : null,
      row.shift & 1 && row.key !== 0x10 ? 'Shift' : null,
    ];
    const combo = row.key
      ? [...mods.filter(Boolean), keyName(row.key)].join('+')
      : String.fromCodePoint(...row.platformText);
    const before = (await state()).typed.length;
    if (row.key) await page.keyboard.press(combo);
    else await pressText(combo);
    // Caps Lock toggles: pressed twice, it leaves the keys after it as they were.
    if (row.key === 0x14) await page.keyboard.press(combo);
    const typed = (await settled()).typed.slice(before);
    replayed++;
    if (JSON.stringify(typed) !== JSON.stringify(row.typed))
      wrong.push(`${row.name} (${combo}): typed [${typed}], expected [${row.typed}]`);
  }
  check(
    wrong.length === 0 && replayed > 20,
    `${replayed} rows of the key table reach OnKeyPress as the table says` +
      (wrong.length ? `; wrong: ${wrong.join('; ')}` : ''),
  );

  // --- Focus chain and the button ----------------------------------------------------
  const activeClass = () => page.evaluate(() => document.activeElement?.className ?? '');
  const chain = [];
  for (const key of ['Tab', 'Tab', 'Tab', 'Shift+Tab', 'Shift+Tab']) {
    await page.keyboard.press(key);
    chain.push(`${(await settled()).active}/${await activeClass()}`);
  }
  check(
    chain.join(' ') === 'memo/tela-memo button/tela-button grid/tela-grid button/tela-button memo/tela-memo',
    `Tab follows the tab order grid, memo, button and round; Shift+Tab goes back (${chain.join(' ')})`,
  );
  await page.keyboard.press('Tab');
  const clicksBefore = (await settled()).clicks;
  await page.keyboard.press('Space');
  let s = await settled();
  check(s.active === 'button' && s.clicks === clicksBefore + 1, 'Space on the focused button clicks it once');
  await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
  s = await settled();
  check(s.active === 'grid' && s.clicks === clicksBefore + 1, 'Enter in the grid presses no button');

  // --- Selection by the mouse, and arrows that do not scroll ----------------------------
  const grid = await page.locator('canvas.tela-grid').boundingBox();
  const cellCentre = (col, row) => [grid.x + 2 + 19 * col + 9, grid.y + 2 + 19 * row + 9];
  await page.mouse.click(...cellCentre(2, 1));
  s = await settled();
  check(
    s.col === 2 && s.row === 1 && JSON.stringify(s.selection) === '[2,1,2,1]',
    `a click makes (2,1) the current cell (${s.col},${s.row})`,
  );
  await page.keyboard.down('Shift');
  await page.mouse.click(...cellCentre(4, 3));
  await page.keyboard.up('Shift');
  s = await settled();
  check(JSON.stringify(s.selection) === '[2,1,4,3]', `Shift+click selects from (2,1) to (4,3): [${s.selection}]`);
  await page.mouse.move(...cellCentre(0, 0));
  await page.mouse.down();
  await page.mouse.move(...cellCentre(3, 2), { steps: 4 });
  await page.mouse.up();
  s = await settled();
  check(JSON.stringify(s.selection) === '[0,0,3,2]', `a drag from (0,0) to (3,2) selects the range: [${s.selection}]`);
  const scrollable = await page.evaluate(() => document.documentElement.scrollHeight > innerHeight);
  await page.mouse.click(...cellCentre(0, 0));
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Shift+ArrowRight');
  s = await settled();
  const scrolled = await page.evaluate(() => [scrollX, scrollY]);
  check(
    scrollable &&
      s.col === 1 &&
      s.row === 1 &&
      JSON.stringify(s.selection) === '[0,1,1,1]' &&
      scrolled.join() === '0,0',
    `arrows move the current cell to (${s.col},${s.row}) and Shift+arrows select [${s.selection}]; the page, taller than the window, stays at ${scrolled}`,
  );

  // --- The message box --------------------------------------------------------------------
  const dismissals = [
    ['OK clicked', () => page.locator('dialog.tela-box button').click()],
    ['Return on OK', () => page.keyboard.press('Enter')],
    ['Space on OK', () => page.keyboard.press('Space')],
    ['Escape', () => page.keyboard.press('Escape')],
  ];
  for (const [how, dismiss] of dismissals) {
    await page.locator('canvas.tela-grid').focus();
    const before = await settled();
    await page.keyboard.press('m');
    await page.waitForFunction((n) => window.probeState.boxesOpened === n + 1, before.boxesOpened);
    const box = await page.evaluate(() => {
      const d = document.querySelector('dialog.tela-box');
      return (
        d && {
          open: d.open,
          modal: d.matches(':modal'),
          caption: d.querySelector('.tela-box-caption')?.textContent,
          text: d.querySelector('.tela-box-text')?.textContent,
          buttons: [...d.querySelectorAll('button')].map((b) => b.textContent),
          focused: document.activeElement?.textContent,
        }
      );
    });
    check(
      box &&
        box.open &&
        box.modal &&
        box.caption === 'probe' &&
        box.text === 'probe box' &&
        box.buttons.join() === 'OK' &&
        box.focused === 'OK',
      `a modal box "probe": "probe box" with one focused OK (${JSON.stringify(box)})`,
    );
    // Inside the handler, the program still runs its messages; the form takes no input.
    await page.keyboard.press('KeyA');
    await page.mouse.click(...cellCentre(0, 0));
    const during = await settled();
    check(
      during.boxesReturned === before.boxesReturned &&
        during.beats > before.beats + 1 &&
        during.typed.length === before.typed.length + 1 &&
        during.col === before.col &&
        during.clicks === before.clicks,
      `while it is open the timer ticks on (${during.beats - before.beats} beats) and the form takes no key or click`,
    );
    await dismiss();
    await page.waitForFunction((n) => window.probeState.boxesReturned === n + 1, before.boxesReturned);
    const after = await state();
    const gone = await page.evaluate(() => !document.querySelector('dialog.tela-box'));
    check(after.boxesReturned === before.boxesReturned + 1 && gone, `${how} dismisses it and MessageBox returns`);
  }
  // --- The shared tables of the sample form (tests/support/sample_cases.h) ---------------
  // The rows every back end runs, handed over by the page; each starts from
  // the set-up asked for in window.probeRequest (see probe.cpp).
  const tables = await page.evaluate(() => window.probeTables);
  const prepare = async (memoVisible, buttonStops, focusButton) => {
    const done = (await state()).prepared;
    await page.evaluate(
      (request) => {
        window.probeRequest = request;
      },
      +memoVisible | (+buttonStops << 1) | (+focusButton << 2),
    );
    await page.waitForFunction((n) => window.probeState.prepared === n + 1, done);
    return settled();
  };
  const arrowKeys = { left: 'ArrowLeft', right: 'ArrowRight', up: 'ArrowUp', down: 'ArrowDown' };
  const client = (x, y) => [grid.x + 2 + x, grid.y + 2 + y];
  const middle = (n) => 19 * n + 9;
  const shared = [];
  for (const row of tables.selection) {
    const before = await prepare(true, true, false);
    for (const action of row.actions) {
      const [verb, ...numbers] = action.split(' ');
      const [c1, r1, c2, r2] = numbers.map(Number);
      if (verb === 'click') await page.mouse.click(...client(middle(c1), middle(r1)));
      else if (verb === 'shift-click') {
        await page.keyboard.down('Shift');
        await page.mouse.click(...client(middle(c1), middle(r1)));
        await page.keyboard.up('Shift');
      } else if (verb === 'right-click') await page.mouse.click(...client(middle(c1), middle(r1)), { button: 'right' });
      else if (verb === 'drag') {
        await page.mouse.move(...client(middle(c1), middle(r1)));
        await page.mouse.down();
        await page.mouse.move(
          ...client(Math.trunc((middle(c1) + middle(c2)) / 2), Math.trunc((middle(r1) + middle(r2)) / 2)),
        );
        await page.mouse.move(...client(middle(c2), middle(r2)));
        await page.mouse.up();
      } else if (verb === 'hover') await page.mouse.move(...client(middle(c1), middle(r1)));
      else if (verb === 'click-line') await page.mouse.click(...client(2 * 19 + 18, 30));
      else if (verb === 'click-past') await page.mouse.click(...client(6 * 19 + 5, 30));
      else if (verb === 'tab') await page.keyboard.press('Tab');
      else if (verb.startsWith('shift+')) await page.keyboard.press(`Shift+${arrowKeys[verb.slice(6)]}`);
      else await page.keyboard.press(arrowKeys[verb]);
    }
    const after = await settled();
    if (
      after.col !== row.col ||
      after.row !== row.row ||
      after.selection.join() !== row.selection.join() ||
      after.typed.length !== before.typed.length
    ) {
      shared.push(
        `selection "${row.name}": (${after.col},${after.row}) [${after.selection}], expected (${row.col},${row.row}) [${row.selection}]`,
      );
    }
  }
  for (const row of tables.tabs) {
    const before = await prepare(row.memoVisible, row.buttonStops, false);
    const walked = [];
    for (let i = 0; i < row.path.length; i++) {
      await page.keyboard.press(row.backwards ? 'Shift+Tab' : 'Tab');
      const now = await settled();
      const element = await activeClass();
      walked.push(element === `tela-${now.active}` ? now.active : `${now.active}/${element}`);
    }
    const after = await state();
    if (walked.join() !== row.path.join() || after.typed.length !== before.typed.length) {
      shared.push(`focus chain "${row.name}": ${walked.join(' ')}, expected ${row.path.join(' ')}`);
    }
  }
  for (const row of tables.buttons) {
    const before = await prepare(true, true, row.onButton);
    const mods = [row.shift & 4 ? 'Control' : null, row.shift & 2 ? 'Alt' : null, row.shift & 1 ? 'Shift' : null];
    await page.keyboard.press([...mods.filter(Boolean), keyName(row.key)].join('+'));
    const after = await settled();
    const where = row.onButton ? 'button' : 'grid';
    if (after.clicks - before.clicks !== row.clicks || before.active !== where) {
      shared.push(
        `button "${row.name}": ${after.clicks - before.clicks} clicks with the focus on ${before.active}, expected ${row.clicks} on the ${where}`,
      );
    }
  }
  await prepare(true, true, false);
  const rows = tables.selection.length + tables.tabs.length + tables.buttons.length;
  check(
    shared.length === 0 && rows > 20,
    `the ${rows} rows of the shared tables hold on the page` + (shared.length ? `; wrong: ${shared.join('; ')}` : ''),
  );
  check(errors.length === 0, `no console error or uncaught exception${errors.length ? `: ${errors.join(' | ')}` : ''}`);
} catch (error) {
  failures.push(error.message);
  say(`FAILED: ${error.stack}`);
} finally {
  await cleanup();
}

if (failures.length) {
  say(`${failures.length} check(s) failed`);
  process.exit(1);
}
say('PASS');
