// SPDX-License-Identifier: MIT
// How the web test reads the board off a shot and steers its chase: grids
// drawn here, at whole device pixel ratios and at fractions, must read back
// as drawn, and the
// chase's first step must go round the walls of the start layout.
//
//   node --test tests/web/board_test.mjs
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Reader, cellAt, enemyCells, enemyRgb, firstStep, isWall, readBoard, startText } from './lib/board.mjs';

// A canvas-sized RGBA image: white, the silver lines after every cell, and
// whatever `paint` adds, in CSS pixels, each edge rounded to a device pixel as
// the page rounds them.
function drawGrid(scale, paint = () => {}) {
  const width = Math.round(401 * scale);
  const height = Math.round(369 * scale);
  const data = new Uint8Array(width * height * 4).fill(255);
  const dx = (c) => Math.round((c * width) / 401);
  const dy = (c) => Math.round((c * height) / 369);
  const fillDevice = (x0, y0, x1, y1, [r, g, b]) => {
    for (let yy = y0; yy < y1; ++yy) {
      for (let xx = x0; xx < x1; ++xx) {
        data.set([r, g, b, 255], (yy * width + xx) * 4);
      }
    }
  };
  const fill = (x, y, w, h, rgb) => fillDevice(dx(x), dy(y), dx(x + w), dy(y + h), rgb);
  // A text as the page draws one: its origin, 2 px into the cell, on a whole
  // device pixel, and its strokes placed from there, the same in every cell.
  const text = (cx, cy) => (x, y, w, h, rgb) => {
    const ox = dx(cx + 2);
    const oy = dy(cy + 2);
    const rx = (v) => ox + Math.round((v - cx - 2) * (width / 401));
    const ry = (v) => oy + Math.round((v - cy - 2) * (height / 369));
    fillDevice(rx(x), ry(y), rx(x + w), ry(y + h), rgb);
  };
  for (let c = 0; c < 20; ++c) {
    fill(2 + 19 * c + 18, 2, 1, 19 * 18, [0xc0, 0xc0, 0xc0]);
  }
  for (let r = 0; r < 18; ++r) {
    fill(2, 2 + 19 * r + 18, 19 * 20, 1, [0xc0, 0xc0, 0xc0]);
  }
  paint(fill, text);
  return { width, height, data };
}
const cellOrigin = (col, row) => [2 + 19 * col, 2 + 19 * row];
const purple = enemyRgb;
// Three made-up glyphs, in the part of a cell a text covers.
const glyphs = {
  P: (fill, x, y) => {
    fill(x + 3, y + 3, 1, 8, [0, 0, 0]);
    fill(x + 3, y + 3, 4, 1, [0, 0, 0]);
    fill(x + 6, y + 3, 1, 4, [0, 0, 0]);
  },
  '*': (fill, x, y) => {
    fill(x + 4, y + 5, 3, 1, [0, 0, 0]);
    fill(x + 5, y + 4, 1, 3, [0, 0, 0]);
  },
  X: (fill, x, y) => {
    for (let i = 0; i < 7; ++i) {
      fill(x + 3 + i, y + 3 + i, 1, 1, [0, 0, 0]);
      fill(x + 9 - i, y + 3 + i, 1, 1, [0, 0, 0]);
    }
  },
};

for (const scale of [1, 1.25, 1.5, 2, 2.04]) {
  // Pixels of a CSS rectangle, with each edge rounded as the page rounds it.
  const dx = (c) => Math.round((c * Math.round(401 * scale)) / 401);
  const dy = (c) => Math.round((c * Math.round(369 * scale)) / 369);
  const area = (x, y, w, h) => (dx(x + w) - dx(x)) * (dy(y + h) - dy(y));
  test(`a drawn board reads back at ratio ${scale}`, () => {
    const image = drawGrid(scale, (fill, text) => {
      for (let r = 0; r < 18; ++r) {
        for (let c = 0; c < 20; ++c) {
          const t = startText(c, r);
          if (t === 'F') {
            fill(...cellOrigin(c, r), 18, 18, purple);
          } else if (!(c === 3 && r === 2)) {
            glyphs[t](text(...cellOrigin(c, r)), ...cellOrigin(c, r));
          }
        }
      }
      // A focus frame on (0,0): every other pixel along its edge.
      const [x, y] = cellOrigin(0, 0);
      for (let i = 0; i < 18; i += 2) {
        fill(x + i, y, 1, 1, [0, 0, 0]);
        fill(x, y + i, 1, 1, [0, 0, 0]);
      }
    });
    const board = readBoard(image, Number.isInteger(scale) ? scale : undefined);
    assert.equal(board.badLines, 0);
    assert.equal(board.purpleOutside, 0);
    const { full, partial } = enemyCells(board);
    assert.deepEqual(
      full.map((c) => [c.col, c.row]),
      [[17, 7]],
    );
    assert.equal(partial.length, 0);
    assert.equal(full[0].purple, full[0].size);
    assert.equal(full[0].size, area(...cellOrigin(17, 7), 18, 18));
    const reader = new Reader({ P: cellAt(board, 10, 0), '*': cellAt(board, 9, 0), X: cellAt(board, 5, 0) });
    const texts = reader.texts(board);
    for (let r = 0; r < 18; ++r) {
      for (let c = 0; c < 20; ++c) {
        const want = c === 3 && r === 2 ? '' : startText(c, r);
        assert.equal(texts[r][c], want, `(${c},${r})`);
      }
    }
    // The frame shows on the edge of (0,0) alone, and its text reads through it.
    assert.ok(cellAt(board, 0, 0).ring > 0);
    assert.equal(cellAt(board, 1, 0).ring, 0);
    assert.equal(texts[0][0], '*');
  });

  test(`stray colours are counted at ratio ${scale}`, () => {
    const image = drawGrid(scale, (fill) => {
      // The enemy's square one pixel too narrow, its colour on a grid line and
      // in the room below the cells, and one grid-line pixel off silver.
      fill(...cellOrigin(4, 4), 17, 18, purple);
      fill(2 + 19 * 6 + 18, 30, 1, 1, purple);
      fill(100, 360, 1, 1, purple);
      fill(2 + 19 * 2 + 18, 50, 1, 1, [0xc1, 0xc0, 0xc0]);
    });
    const board = readBoard(image, Number.isInteger(scale) ? scale : undefined);
    const { full, partial } = enemyCells(board);
    assert.equal(full.length, 0);
    assert.deepEqual(
      partial.map((c) => [c.col, c.row, c.purple]),
      [[4, 4, area(...cellOrigin(4, 4), 17, 18)]],
    );
    assert.equal(board.purpleOutside, area(2 + 19 * 6 + 18, 30, 1, 1) + area(100, 360, 1, 1));
    // The enemy-coloured pixel on the line is off silver too.
    assert.equal(board.badLines, area(2 + 19 * 6 + 18, 30, 1, 1) + area(2 + 19 * 2 + 18, 50, 1, 1));
  });
}

test('a shot of the wrong size is refused', () => {
  assert.throws(() => readBoard(drawGrid(1), 2), /expected 802 x 738/);
});

test('the start layout is the one of game/setup.cpp', () => {
  const row = (r) => Array.from({ length: 20 }, (_, c) => startText(c, r)).join('');
  assert.equal(row(0), '*****X****P****X****');
  assert.equal(row(1), '*******XXXXXXX******');
  assert.equal(row(7), '*******XX*X*XX***F**');
  assert.equal(row(9), '*******XX*X*XX******');
  assert.equal(row(17), '*******XXXXXXX******');
});

test('the chase steps round the walls along a shortest path', () => {
  const cases = [
    // from, to, first key: why
    [[6, 0], [4, 0], 's', 'the wall at (5,0) is passed below'],
    [[8, 0], [8, 2], 'a', 'the bar of row 1 is shorter round its left end'],
    [[12, 0], [12, 2], 'd', 'and round its right end from the right'],
    [[10, 0], [10, 8], 'a', 'through the gap at (9,7)'],
    [[3, 3], [3, 4], 's', 'a free neighbour is one step'],
    [[19, 17], [18, 17], 'a', 'the last column and row are free'],
  ];
  for (const [from, to, key, why] of cases) {
    assert.equal(firstStep(from, to), key, `${from} to ${to}: ${why}`);
    assert.ok(!isWall(...from) && !isWall(...to));
  }
  assert.equal(firstStep([4, 4], [4, 4]), null);
});
