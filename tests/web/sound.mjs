// SPDX-License-Identifier: MIT
// The page's sound and its kept settings in Chromium. An init script wraps
// the Web Audio API before the page runs and records the graph each tick's
// cues make (each oscillator's wave, frequency, envelope and pan, the bus it
// goes through, when it starts and stops) with the board's cell names of
// that tick. Checked: nothing is made while the sound is off; the speed and
// sound keys reach the game and are not taken from the browser; the context
// is made inside the first key's handler; each roll's tone stands on the
// enemy's side, is higher above the player and lower below, louder nearer;
// the pause and play on have sounds of their own, and a new cue cuts the one
// playing; the setting comes back after a reload, and with the sound off
// again the context rests; and with the storage turned off or full the game
// plays and says so once.
//
// usage: node tests/web/sound.mjs <site folder>
import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { cleanupOnExit, launchChromium, serveFolder } from './lib/browser.mjs';

const appDir = path.resolve(process.argv[2] ?? '');

let server;
let browser;
const cleanup = cleanupOnExit(async () => {
  await browser?.close().catch(() => {});
  await server?.stop();
});

// Runs before the page's scripts: records every AudioContext, node, edge
// and parameter change, the announcements, and the keys the page took.
const recorder = () => {
  const log = { contexts: [], nodes: [], edges: [], said: [], prevented: [] };
  Object.defineProperty(window, '__sound', { value: log });
  const made = [];
  Object.defineProperty(window, '__contexts', { value: made });
  const names = () =>
    [...document.querySelectorAll('[role=row]')].map((row) =>
      [...row.querySelectorAll('[role=gridcell]')].map((cell) => cell.textContent),
    );
  const Real = window.AudioContext;
  window.AudioContext = class extends Real {
    constructor(...args) {
      super(...args);
      log.contexts.push({ during: window.event ? window.event.type : null, at: performance.now() });
      made.push(this);
    }
  };
  const base = Object.getPrototypeOf(Real.prototype);
  const tag = (node, kind, params) => {
    // The key whose handler made it, if any: a tick's cues come from a timer.
    const during = window.event?.type === 'keydown' ? window.event.key : null;
    const record = {
      kind,
      id: log.nodes.length,
      at: node.context.currentTime,
      during,
      params: {},
      starts: [],
      stops: [],
    };
    log.nodes.push(record);
    node.__record = record;
    for (const name of params) {
      record.params[name] = [];
      node[name].__events = record.params[name];
    }
    if (kind === 'gain') {
      // The board of this tick, once the tick's handler has written it.
      setTimeout(() => {
        record.board = names();
        // The end's cue comes just before its box.
        record.over = !!document.querySelector('dialog.tela-box[open]');
      }, 0);
    }
    return node;
  };
  for (const [method, kind, params] of [
    ['createOscillator', 'oscillator', ['frequency']],
    ['createGain', 'gain', ['gain']],
    ['createStereoPanner', 'panner', ['pan']],
  ]) {
    const real = base[method];
    base[method] = function (...args) {
      return tag(real.apply(this, args), kind, params);
    };
  }
  const realConnect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (target, ...rest) {
    log.edges.push([
      this.__record?.id ?? -1,
      target instanceof AudioDestinationNode ? 'out' : (target.__record?.id ?? -1),
    ]);
    return realConnect.call(this, target, ...rest);
  };
  for (const method of ['setValueAtTime', 'linearRampToValueAtTime', 'cancelScheduledValues']) {
    const real = AudioParam.prototype[method];
    AudioParam.prototype[method] = function (...args) {
      this.__events?.push([method, ...args]);
      return real.apply(this, args);
    };
  }
  const value = Object.getOwnPropertyDescriptor(AudioParam.prototype, 'value');
  Object.defineProperty(AudioParam.prototype, 'value', {
    get: value.get,
    set(v) {
      this.__events?.push(['value', v]);
      value.set.call(this, v);
    },
  });
  const realStart = AudioScheduledSourceNode.prototype.start;
  AudioScheduledSourceNode.prototype.start = function (when = 0) {
    this.__record.starts.push(when);
    this.__record.type = this.type;
    return realStart.call(this, when);
  };
  const realStop = AudioScheduledSourceNode.prototype.stop;
  AudioScheduledSourceNode.prototype.stop = function (when = 0) {
    this.__record.stops.push({ when, now: this.context.currentTime });
    return realStop.call(this, when);
  };
  window.addEventListener('keydown', (e) => e.defaultPrevented && log.prevented.push(e.key));
  const watch = () => {
    const region = document.getElementById('tela-live-assertive');
    if (!region || region.__watched) {
      return;
    }
    region.__watched = true;
    new MutationObserver(() => log.said.push(region.textContent)).observe(region, {
      subtree: true,
      childList: true,
      characterData: true,
    });
  };
  new MutationObserver(watch).observe(document, { subtree: true, childList: true });
};

// The browser's storage turned off: asking for it throws, as Chromium does
// where the page may keep no data.
const storageOff = () => {
  Object.defineProperty(window, 'localStorage', {
    get() {
      throw new DOMException('The page may keep no data.', 'SecurityError');
    },
  });
};

// The storage full: reading works, every write is refused.
const storageFull = () => {
  Storage.prototype.setItem = function () {
    throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
  };
};

// The cues played so far, one per bus (a bus is what one play call makes),
// each with its tones in the order they were made.
async function plays(page) {
  const log = await page.evaluate(() => JSON.parse(JSON.stringify(window.__sound)));
  const to = new Map(log.edges.map(([from, target]) => [from, target]));
  const buses = log.nodes.filter((n) => n.kind === 'gain' && to.get(n.id) === 'out');
  return buses.map((bus) => {
    const tones = log.nodes
      .filter((n) => n.kind === 'oscillator')
      .filter((osc) => {
        const envelope = log.nodes[to.get(osc.id)];
        const panner = envelope && log.nodes[to.get(envelope.id)];
        return panner && to.get(panner.id) === bus.id;
      })
      .map((osc) => {
        const envelope = log.nodes[to.get(osc.id)];
        const panner = log.nodes[to.get(envelope.id)];
        const frequency = osc.params.frequency;
        return {
          type: osc.type,
          start: osc.starts[0],
          stops: osc.stops,
          fromHz: frequency.find((e) => e[0] === 'setValueAtTime')?.[1],
          toHz: frequency.find((e) => e[0] === 'linearRampToValueAtTime')?.[1],
          peak: Math.max(...envelope.params.gain.filter((e) => e[0] !== 'cancelScheduledValues').map((e) => e[1])),
          pan: panner.params.pan.find((e) => e[0] === 'value')?.[1],
        };
      });
    const level = bus.params.gain.find((e) => e[0] === 'value')?.[1];
    return {
      at: bus.at,
      during: bus.during,
      board: bus.board,
      over: bus.over,
      level,
      cut: bus.params.gain.filter((e) => e[0] === 'linearRampToValueAtTime'),
      tones,
    };
  });
}

function findName(board, wanted) {
  for (const [r, line] of (board ?? []).entries()) {
    const c = line.indexOf(wanted);
    if (c >= 0) {
      return [c, r];
    }
  }
  return null;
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

async function openGame(context) {
  const page = await context.newPage();
  const console = [];
  const errors = [];
  page.on('console', (m) => console.push(m.text()));
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(`http://127.0.0.1:${server.port}/tela.html`, { waitUntil: 'load' });
  await page.waitForSelector('canvas.tela-grid');
  await until('the board in the page', 20, () =>
    page.evaluate(() => document.querySelectorAll('[role=gridcell]').length === 360),
  );
  return { page, console, errors };
}

const said = (page) => page.evaluate(() => window.__sound.said);
async function pressAndHear(page, key, expected) {
  const before = (await said(page)).length;
  await page.keyboard.press(key);
  const heard = await until(`an answer to ${key}`, 3, async () =>
    (await said(page)).slice(before).find((s) => expected.test(s)),
  );
  return heard;
}

// Whether the enemy moved on the board, the game running.
async function enemyMoves(page) {
  const where = () =>
    page.evaluate(() => [...document.querySelectorAll('[role=gridcell]')].findIndex((c) => c.textContent === 'enemy'));
  const first = await where();
  return until('the enemy moving', 5, async () => (await where()) !== first);
}

test("the page's sound and its kept settings", async (t) => {
  server = await serveFolder(appDir);
  browser = await launchChromium(['--autoplay-policy=user-gesture-required']);
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  await context.addInitScript(recorder);
  const { page, errors } = await openGame(context);

  await t.test(
    'below the form, one visible line says how to steer, stop, pause, change the speed and the sound',
    async () => {
      const line = await page.evaluate(() => {
        const how = document.getElementById('tela-how');
        const form = document.getElementById('tela').getBoundingClientRect();
        const box = how?.getBoundingClientRect();
        return (
          how && {
            text: how.textContent,
            below: box.top >= form.bottom,
            shown: box.height > 0 && box.bottom <= innerHeight,
          }
        );
      });
      assert.ok(line, 'no line of how to play');
      assert.ok(line.below && line.shown, `the line is not shown below the form: ${JSON.stringify(line)}`);
      for (const key of [/a, s, d, w/, /stops/, /F8 pauses/, /F9 slower/, /Shift\+F9 faster/, /Shift\+F8 sound/]) {
        assert.match(line.text, key);
      }
    },
  );

  await t.test('with the sound off nothing of Web Audio is made, whatever is pressed', async () => {
    for (const key of ['F2', 'Shift+F2', 'x']) {
      await page.keyboard.press(key);
    }
    await sleep(1000);
    const log = await page.evaluate(() => window.__sound);
    assert.equal(log.contexts.length, 0, 'no AudioContext');
    assert.equal(log.nodes.length, 0, 'no audio node');
    assert.equal(await page.evaluate(() => localStorage.getItem('tela.settings')), null, 'nothing stored');
  });

  await t.test('F9, Shift+F9 and Shift+F8 reach the game, and the page takes none from the browser', async () => {
    assert.equal(await pressAndHear(page, 'F9', /^speed: /), 'speed: slower');
    assert.equal(await pressAndHear(page, 'Shift+F9', /^speed: /), 'speed: normal');
    assert.equal(await pressAndHear(page, 'Shift+F8', /^sound /), 'sound on');
    const prevented = await page.evaluate(() => window.__sound.prevented);
    assert.deepEqual(
      prevented.filter((k) => /^F\d/.test(k)),
      [],
    );
  });

  await t.test("the AudioContext is made inside the key's handler that turned the sound on, and runs", async () => {
    const contexts = await page.evaluate(() => window.__sound.contexts);
    assert.equal(contexts.length, 1);
    assert.equal(contexts[0].during, 'keydown');
    await until('the context running', 3, () => page.evaluate(() => window.__contexts[0].state === 'running'));
  });

  await t.test(
    "each roll: one tone on the enemy's side, higher above the player, lower below, louder nearer",
    async () => {
      // The player stands still at its start; six seconds are twenty ticks.
      await sleep(6000);
      const rolls = [];
      for (const play of await plays(page)) {
        // A game that ended meanwhile (the enemy caught the player standing
        // still) has no rolls after its end.
        if (play.over) {
          break;
        }
        const you = findName(play.board, 'you');
        const enemy = findName(play.board, 'enemy');
        if (!you || !enemy) {
          continue;
        }
        const [dc, dr] = [enemy[0] - you[0], enemy[1] - you[1]];
        // A tick the enemy comes beside has a second cue.
        if (Math.abs(dc) + Math.abs(dr) <= 1) {
          continue;
        }
        assert.equal(play.tones.length, 1, `a roll is one tone: ${JSON.stringify(play.tones)}`);
        rolls.push({ dc, dr, ...play.tones[0], level: play.level });
      }
      assert.ok(
        rolls.length >= 12 || (await plays(page)).some((p) => p.over),
        `${rolls.length} rolls heard in six seconds`,
      );
      for (const roll of rolls) {
        assert.equal(Math.sign(roll.pan), Math.sign(roll.dc), `enemy ${roll.dc} columns across, pan ${roll.pan}`);
        assert.ok(roll.level <= 1 && roll.peak * roll.level <= 1, `a roll's level ${roll.peak} x ${roll.level}`);
        assert.equal(roll.type, rolls[0].type, 'every roll has the same wave');
      }
      for (const a of rolls) {
        for (const b of rolls) {
          if (a.dr < b.dr) {
            assert.ok(a.fromHz > b.fromHz, `${a.dr} rows down at ${a.fromHz} Hz, ${b.dr} rows down at ${b.fromHz} Hz`);
          }
          if (a.dr === b.dr) {
            assert.equal(a.fromHz, b.fromHz);
          }
          const nearer = Math.abs(a.dc) <= Math.abs(b.dc) && Math.abs(a.dr) <= Math.abs(b.dr);
          const same = Math.abs(a.dc) === Math.abs(b.dc) && Math.abs(a.dr) === Math.abs(b.dr);
          // Far across the board every roll is as quiet as the farthest; within
          // half the board's width, a step nearer is heard.
          if (nearer && !same) {
            const within = Math.abs(a.dc) + Math.abs(a.dr) <= 10;
            assert.ok(
              within ? a.peak > b.peak : a.peak >= b.peak,
              `(${a.dc},${a.dr}) at ${a.peak} is not louder than (${b.dc},${b.dr}) at ${b.peak}`,
            );
          }
        }
      }
      const rows = new Set(rolls.map((r) => r.dr));
      process.stdout.write(
        `# ${rolls.length} rolls over ${rows.size} rows, pans ${[...new Set(rolls.map((r) => r.pan.toFixed(2)))].join(' ')}\n`,
      );
    },
  );

  await t.test('the pause and play on sound unlike each other and a roll, and play on cuts the pause', async () => {
    const before = (await plays(page)).length;
    await page.keyboard.press('F8');
    await page.keyboard.press('F8');
    await until('"playing"', 3, async () => (await said(page)).at(-1) === 'playing');
    const after = (await plays(page)).slice(before);
    const [pause, playOn] = after.filter((p) => p.during === 'F8');
    assert.ok(pause && playOn, `the pause and play on played: ${JSON.stringify(after)}`);
    const sign = (p) => JSON.stringify(p.tones.map((x) => [x.type, x.fromHz, x.toHz]));
    const roll = (await plays(page)).find((p) => p.tones.length === 1 && p.tones[0].fromHz === p.tones[0].toHz);
    assert.notEqual(sign(pause), sign(playOn));
    assert.notEqual(sign(pause), sign(roll));
    assert.notEqual(sign(playOn), sign(roll));
    // The pause's tone, stopped at once when play on came, well before its own end.
    const [tone] = pause.tones;
    const cut = tone.stops.find((s) => s.when < tone.stops[0].when);
    assert.ok(cut, `the pause's tone was not cut: stops ${JSON.stringify(tone.stops)}`);
    assert.ok(cut.when - cut.now <= 0.02, `cut ${cut.when - cut.now} s after play on`);
    assert.ok(
      pause.cut.length === 1 && pause.cut[0][1] === 0,
      `the pause's bus falls silent: ${JSON.stringify(pause.cut)}`,
    );
    // Each tone of a cue starts in the order it sounds.
    for (const p of await plays(page)) {
      const starts = p.tones.map((x) => x.start);
      assert.deepEqual(
        starts,
        [...starts].sort((a, b) => a - b),
      );
    }
  });

  await t.test('the sound stays on across a reload, and starts at the first key', async () => {
    const stored = await page.evaluate(() => localStorage.getItem('tela.settings'));
    assert.match(stored, /^version=1\n/);
    assert.match(stored, /^sound=on$/m);
    assert.match(stored, /^speed=normal$/m);
    await page.reload({ waitUntil: 'load' });
    await until('the board again', 20, () =>
      page.evaluate(() => document.querySelectorAll('[role=gridcell]').length === 360),
    );
    await sleep(700);
    assert.equal((await page.evaluate(() => window.__sound.contexts)).length, 0, 'no context before a key');
    await page.keyboard.press('F2');
    await until('rolls after the first key', 5, async () => (await plays(page)).length >= 3);
    assert.equal((await page.evaluate(() => window.__sound.contexts))[0].during, 'keydown');
    assert.equal(await pressAndHear(page, 'Shift+F8', /^sound /), 'sound off');
    await sleep(300);
    const count = (await plays(page)).length;
    await sleep(1000);
    assert.equal((await plays(page)).length, count, 'cues after the sound was turned off');
    // Off, it costs nothing: the context rests, however many keys come.
    await page.keyboard.press('F2');
    await until('the context suspended', 3, () => page.evaluate(() => window.__contexts[0].state === 'suspended'));
    await page.keyboard.press('Shift+F2');
    await sleep(300);
    assert.equal(await page.evaluate(() => window.__contexts[0].state), 'suspended', 'a key woke the resting context');
    assert.match(await page.evaluate(() => localStorage.getItem('tela.settings')), /^sound=off$/m);
  });
  assert.deepEqual(errors, []);
  await context.close();

  for (const [name, script, expected] of [
    ['turned off', storageOff, /cannot be saved .*keeps no storage/],
    ['full', storageFull, /cannot be saved .*storage is full/],
  ]) {
    await t.test(
      `with the storage ${name} the game plays, its sound turns on and off, and it says so once`,
      async () => {
        const other = await browser.newContext({ viewport: { width: 800, height: 600 } });
        await other.addInitScript(recorder);
        await other.addInitScript(script);
        const game = await openGame(other);
        await enemyMoves(game.page);
        assert.equal(await pressAndHear(game.page, 'Shift+F8', /^sound /), 'sound on');
        await until('cues', 5, async () => (await plays(game.page)).length >= 2);
        const told = () => game.console.filter((line) => /settings/.test(line));
        const afterFirst = told().length;
        assert.equal(afterFirst, 1, `the first change is told once: ${JSON.stringify(game.console)}`);
        assert.equal(await pressAndHear(game.page, 'Shift+F8', /^sound /), 'sound off');
        assert.equal(await pressAndHear(game.page, 'F9', /^speed: /), 'speed: slower');
        assert.equal(await pressAndHear(game.page, 'Shift+F8', /^sound /), 'sound on');
        await enemyMoves(game.page);
        assert.match(told()[0], expected);
        assert.equal(told().length, 1, `said again at later changes: ${JSON.stringify(told())}`);
        assert.deepEqual(game.errors, []);
        process.stdout.write(`# storage ${name}: ${JSON.stringify(told())}\n`);
        await other.close();
      },
    );
  }
  await cleanup();
});
