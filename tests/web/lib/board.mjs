// SPDX-License-Identifier: MIT
// The board as a player sees it: read cell by cell off a screenshot of the
// grid's canvas, at any device pixel ratio.
//
// Inside the canvas's 2-pixel sunken edge, cell (col, row) is 18 x 18 CSS
// pixels at (2 + 19 col, 2 + 19 row), with a one-pixel silver line after each
// cell, to its right and below it. The text stands 2 px in from the cell's
// top-left; the current cell has a dotted focus frame while the grid has the
// focus. A cell's "ink" is what differs from its background in the part of the
// cell a text can cover but a focus frame does not, so that one text reads the
// same in every cell, the current one too.

import { readFileSync } from 'node:fs';

export const cols = 20;
export const rows = 18;
export const edge = 2;
export const pitch = 19;
export const cellSize = 18;
// The enemy's colour, from the one place the suites keep it (tests/support/colours.h).
export const enemyRgb = (() => {
  const header = readFileSync(new URL('../../support/colours.h', import.meta.url), 'utf8');
  const m = /enemyColour = ui::RGBColor\((\d+), (\d+), (\d+)\)/.exec(header);
  if (!m) throw new Error('tests/support/colours.h: no enemyColour');
  return m.slice(1).map(Number);
})();

// The table every suite of the accessibility APIs runs
// (tests/support/access_cases.h), read from its C++ text. Each part fails
// loudly when it finds nothing, or fewer rows than the table has: a table
// written in a form this reading no longer knows would otherwise check nothing.
const accessCases = readFileSync(new URL('../../support/access_cases.h', import.meta.url), 'utf8');
function accessTable(name, row) {
  const table = new RegExp(`\\b${name}\\[\\] = \\{([\\s\\S]*?)\\n\\};`).exec(accessCases);
  const found = table ? [...table[1].matchAll(row)] : [];
  // Every row of the table starts a line with its opening brace.
  const rows = table ? (table[1].match(/^\s*\{/gm) ?? []).length : 0;
  if (found.length === 0 || found.length !== rows) {
    throw new Error(`tests/support/access_cases.h: ${found.length} rows of ${name} read, of ${rows}`);
  }
  return found;
}

// What a reader calls each text the rules write.
export const cellNames = new Map(accessTable('cellWords', /\{"([^"]*)", "([^"]+)"\}/g).map((m) => [m[1], m[2]]));

// The roles the table gives its controls and cells, but the one for
// anything else.
export const accessRoles = (() => {
  const m = /enum class Role \{([^}]*)\}/.exec(accessCases);
  const roles = m ? m[1].split(',').map((r) => r.trim()) : [];
  if (!roles.includes('cell')) throw new Error('tests/support/access_cases.h: no enum class Role with a cell');
  return roles.filter((r) => r !== 'other');
})();

// Each control of the form as a reader finds it at the start: what it is,
// its role, its name, and a part its description holds ('' where any will do).
export const controlCases = accessTable(
  'controlCases',
  /\{"([^"]+)",\s*\[\]\(const Ttela& f\)[^}]*\},\s*Role::(\w+),\s*"([^"]*)",\s*"([^"]*)"\}/g,
).map((m) => ({ what: m[1], role: m[2], name: m[3], described: m[4] }));

// Cells of the start board, by what a reader calls them and where it says they lie.
export const startCells = accessTable('startCells', /\{(\d+), (\d+), "([^"]+)", "([^"]+)"\}/g).map((m) => ({
  col: Number(m[1]),
  row: Number(m[2]),
  name: m[3],
  place: m[4],
}));

// Where a reader hears that a cell lies, in the words of the places above:
// each says the cell's column and row, counted from 1, in the same words.
export const placeOf = (() => {
  const words = startCells.map((c) => {
    const parts = c.place.split(/(\d+)/);
    if (parts.length !== 5 || Number(parts[1]) !== c.col + 1 || Number(parts[3]) !== c.row + 1) {
      throw new Error(
        `tests/support/access_cases.h: the place "${c.place}" does not say column ${c.col + 1} and row ${c.row + 1}`,
      );
    }
    return [parts[0], parts[2], parts[4]];
  });
  if (new Set(words.map((w) => JSON.stringify(w))).size !== 1) {
    throw new Error(`tests/support/access_cases.h: the places of startCells are in different words`);
  }
  const [before, between, after] = words[0];
  return (col, row) => `${before}${col + 1}${between}${row + 1}${after}`;
})();

export const lineRgb = [0xc0, 0xc0, 0xc0];
export const canvasCss = { width: 401, height: 369 };

// The start board, read from the one picture every suite of the game uses
// (tests/support/start_board.h): rows of 20 characters, "." for a cleared cell.
const startRows = readFileSync(new URL('../../support/start_board.h', import.meta.url), 'utf8')
  .split('\n')
  .map((line) => /^\s*"([*XPF~.]{20})",/.exec(line))
  .filter(Boolean)
  .map((m) => m[1]);
if (startRows.length !== 18) {
  throw new Error(`tests/support/start_board.h: ${startRows.length} rows of the start board, not 18`);
}
function startOf(mark) {
  const row = startRows.findIndex((r) => r.includes(mark));
  return [startRows[row].indexOf(mark), row];
}
export const playerStart = startOf('P');
export const enemyStart = startOf('F');
export function isWall(col, row) {
  return startRows[row]?.[col] === 'X';
}
// What the start of the game puts in each cell: 'P', 'F' (the enemy), 'X' or '*'.
export function startText(col, row) {
  const text = startRows[row][col];
  return text === '.' ? '' : text;
}

// The part of a cell read for ink, in CSS pixels from its top-left: from 2 in
// (where the text starts and past any frame on the cell's border) to 2 short
// of the far edges.
const inkFrom = 2;
const inkTo = cellSize - 2;

const hex = (r, g, b) => ((r << 16) | (g << 8) | b).toString(16).padStart(6, '0');
export const rgbHex = (rgb) => `#${hex(...rgb)}`;

// Reads an RGBA image of the whole canvas (device pixels) at `scale` device
// pixels a CSS pixel, or, with no scale, at the scale its size gives, which
// need not be whole (a device ratio of 1.5, a form shrunk to fit a phone):
// CSS pixel c then starts at device pixel round(c * scale) across and down,
// as the page draws it. Returns { scale, cells: [row][col], badLines,
// lineSamples } where each cell has: purple (pixels of exactly the enemy's
// colour), ring (of the pixels along its edge, those unlike its background: a
// focus frame), size (its pixel count), background (its most common colour as
// "#rrggbb"), colours (distinct colours), ink (a string of 0/1 over the ink
// area, sampled alike in every cell), inkCount, darkest (the lowest luma of
// its ink), and key (its pixels, to compare cells).
export function readBoard(image, scale) {
  const { width, height, data } = image;
  let sx = width / canvasCss.width;
  let sy = height / canvasCss.height;
  if (scale !== undefined) {
    const wantW = Math.round(canvasCss.width * scale);
    const wantH = Math.round(canvasCss.height * scale);
    if (width !== wantW || height !== wantH) {
      throw new Error(
        `the grid's screenshot is ${width} x ${height} device pixels, expected ${wantW} x ${wantH} at scale ${scale}`,
      );
    }
    sx = sy = scale;
  }
  const s = scale ?? sx;
  const X = (c) => Math.round(c * sx);
  const Y = (c) => Math.round(c * sy);
  // The device pixels of the line one CSS pixel thick at v: where the form
  // is drawn smaller than 96 ppi and both its edges round to one device
  // pixel, the line keeps the one before what follows it, out of its cell.
  const lineAt = (v, map) => (map(v) < map(v + 1) ? [map(v), map(v + 1)] : [map(v + 1) - 1, map(v + 1)]);
  // Samples a CSS pixel of the ink area takes across and down: one per
  // device pixel at whole ratios, the same number in every cell at others.
  const q = Math.max(1, Math.round(Math.min(sx, sy)));
  const at = (x, y) => (y * width + x) * 4;
  const cells = [];
  for (let row = 0; row < rows; ++row) {
    const line = [];
    for (let col = 0; col < cols; ++col) {
      const cx = edge + pitch * col;
      const cy = edge + pitch * row;
      const x0 = X(cx);
      const y0 = Y(cy);
      const nx = lineAt(cx + cellSize, X)[0] - x0;
      const ny = lineAt(cy + cellSize, Y)[0] - y0;
      const counts = new Map();
      let purple = 0;
      const pixels = new Uint8Array(nx * ny * 3);
      for (let y = 0; y < ny; ++y) {
        for (let x = 0; x < nx; ++x) {
          const o = at(x0 + x, y0 + y);
          const r = data[o];
          const g = data[o + 1];
          const b = data[o + 2];
          const k = (r << 16) | (g << 8) | b;
          counts.set(k, (counts.get(k) ?? 0) + 1);
          if (r === enemyRgb[0] && g === enemyRgb[1] && b === enemyRgb[2]) {
            ++purple;
          }
          pixels.set([r, g, b], (y * nx + x) * 3);
        }
      }
      let background = 0;
      let most = -1;
      for (const [k, c] of counts) {
        if (c > most) {
          most = c;
          background = k;
        }
      }
      const br = background >> 16;
      const bg = (background >> 8) & 0xff;
      const bb = background & 0xff;
      const unlike = (o) => Math.abs(data[o] - br) + Math.abs(data[o + 1] - bg) + Math.abs(data[o + 2] - bb) > 96;
      let ink = '';
      let inkCount = 0;
      let darkest = 255;
      // At whole ratios, q samples across and down each CSS pixel, one per
      // device pixel. At others the same span of device pixels from the
      // cell's own first one in every cell, so that two cells compare pixel
      // for pixel, give or take the one a text's origin may round to.
      const fraction = !(Number.isInteger(sx) && Number.isInteger(sy));
      const spanX = fraction
        ? [Math.round(inkFrom * sx), Math.floor((inkTo - inkFrom) * sx)]
        : [inkFrom * q, (inkTo - inkFrom) * q];
      const spanY = fraction
        ? [Math.round(inkFrom * sy), Math.floor((inkTo - inkFrom) * sy)]
        : [inkFrom * q, (inkTo - inkFrom) * q];
      for (let v = spanY[0]; v < spanY[0] + spanY[1]; ++v) {
        const y = y0 + v;
        for (let u = spanX[0]; u < spanX[0] + spanX[1]; ++u) {
          const x = x0 + u;
          const o = at(x, y);
          if (unlike(o)) {
            ink += '1';
            ++inkCount;
            darkest = Math.min(darkest, Math.round(0.299 * data[o] + 0.587 * data[o + 1] + 0.114 * data[o + 2]));
          } else {
            ink += '0';
          }
        }
      }
      // The cell's outermost ring of CSS pixels, where a focus frame lies and
      // no text reaches.
      const inX = [X(cx + 1) - x0, X(cx + cellSize - 1) - x0];
      const inY = [Y(cy + 1) - y0, Y(cy + cellSize - 1) - y0];
      let ring = 0;
      for (let y = 0; y < ny; ++y) {
        for (let x = 0; x < nx; ++x) {
          if (x >= inX[0] && x < inX[1] && y >= inY[0] && y < inY[1]) {
            continue;
          }
          ring += unlike(at(x0 + x, y0 + y));
        }
      }
      line.push({
        col,
        row,
        inkWidth: spanX[1],
        shifts: fraction ? 1 : 0,
        ring,
        purple,
        size: nx * ny,
        background: `#${background.toString(16).padStart(6, '0')}`,
        colours: counts.size,
        ink,
        inkCount,
        darkest,
        key: Buffer.from(pixels).toString('base64'),
      });
    }
    cells.push(line);
  }
  // The grid lines: the column after each cell, over the rows' height, and the
  // row after each cell, over the columns' width.
  let badLines = 0;
  let lineSamples = 0;
  const firstBad = [];
  const isLine = (x, y) => {
    const o = at(x, y);
    ++lineSamples;
    if (data[o] !== lineRgb[0] || data[o + 1] !== lineRgb[1] || data[o + 2] !== lineRgb[2]) {
      ++badLines;
      if (firstBad.length < 5) {
        firstBad.push(`(${x},${y}) ${rgbHex([data[o], data[o + 1], data[o + 2]])}`);
      }
    }
  };
  const spanX = [X(edge), X(edge + pitch * cols - 1)];
  const spanY = [Y(edge), Y(edge + pitch * rows - 1)];
  for (let col = 0; col < cols; ++col) {
    const lx = edge + pitch * col + cellSize;
    const [from, to] = lineAt(lx, X);
    for (let x = from; x < to; ++x) {
      for (let y = spanY[0]; y < spanY[1]; ++y) {
        isLine(x, y);
      }
    }
  }
  for (let row = 0; row < rows; ++row) {
    const ly = edge + pitch * row + cellSize;
    const [from, to] = lineAt(ly, Y);
    for (let y = from; y < to; ++y) {
      for (let x = spanX[0]; x < spanX[1]; ++x) {
        isLine(x, y);
      }
    }
  }
  // Enemy-coloured pixels anywhere outside the cells' interiors (on the lines,
  // in the edge, in the room to the right and below).
  const cssOf = (n, map) => {
    const out = new Int32Array(n);
    let c = 0;
    for (let d = 0; d < n; ++d) {
      while (map(c + 1) <= d) {
        ++c;
      }
      out[d] = c;
    }
    return out;
  };
  const cssX = cssOf(width, X);
  const cssY = cssOf(height, Y);
  let purpleOutside = 0;
  for (let y = 0; y < height; ++y) {
    const cy = cssY[y] - edge;
    const inRowCell = cy >= 0 && cy % pitch < cellSize && Math.floor(cy / pitch) < rows;
    for (let x = 0; x < width; ++x) {
      const cx = cssX[x] - edge;
      const inCell = inRowCell && cx >= 0 && cx % pitch < cellSize && Math.floor(cx / pitch) < cols;
      if (inCell) {
        continue;
      }
      const o = at(x, y);
      if (data[o] === enemyRgb[0] && data[o + 1] === enemyRgb[1] && data[o + 2] === enemyRgb[2]) {
        ++purpleOutside;
      }
    }
  }
  return { scale: s, scaleX: sx, scaleY: sy, cells, badLines, lineSamples, firstBadLines: firstBad, purpleOutside };
}

export function cellAt(board, col, row) {
  return board.cells[row][col];
}

export function forEachCell(board, fn) {
  for (const line of board.cells) {
    for (const cell of line) {
      fn(cell);
    }
  }
}

// Cells wholly of the enemy's colour, and cells with some of it but not all.
export function enemyCells(board) {
  const full = [];
  const partial = [];
  forEachCell(board, (c) => {
    if (c.purple === c.size) {
      full.push(c);
    } else if (c.purple > 0) {
      partial.push(c);
    }
  });
  return { full, partial };
}

// How far two ink masks are apart, as a share of the larger ink: 0 for the
// same text, near 1 for unrelated ones.
// Read at a ratio that is not whole, a text may stand one device pixel off in
// one cell against another: the nearest of the masks shifted so counts.
export function inkDistance(a, b) {
  const w = a.inkWidth ?? Math.round(Math.sqrt(a.ink.length));
  const h = a.ink.length / w;
  const reach = Math.max(a.shifts ?? 0, b.shifts ?? 0);
  let best = Infinity;
  for (let dy = -reach; dy <= reach; ++dy) {
    for (let dx = -reach; dx <= reach; ++dx) {
      let differ = 0;
      for (let y = 0; y < h; ++y) {
        for (let x = 0; x < w; ++x) {
          const bx = x + dx;
          const by = y + dy;
          const other = bx >= 0 && by >= 0 && bx < w && by < h ? b.ink[by * w + bx] : '0';
          differ += a.ink[y * w + x] !== other;
        }
      }
      best = Math.min(best, differ);
    }
  }
  return best / Math.max(1, a.inkCount, b.inkCount);
}

// Texts told apart by templates, each a cell read off a board whose layout is
// known. A cell reads as the template nearest it within `tolerance`.
export class Reader {
  // Texts drawn the same way differ in no pixel; 0.45 still reads a text drawn
  // a fraction of a pixel off (its anti-aliased edges fall on other pixels) as
  // the same text, while the game's texts lie 0.8 and more apart.
  constructor(templates, tolerance = 0.45) {
    this.templates = templates;
    this.tolerance = tolerance;
  }

  classify(cell) {
    if (cell.purple === cell.size) {
      return 'F';
    }
    if (cell.inkCount === 0) {
      return '';
    }
    let best = '?';
    let bestDistance = Infinity;
    for (const [text, template] of Object.entries(this.templates)) {
      const d = inkDistance(cell, template);
      if (d < bestDistance) {
        bestDistance = d;
        best = text;
      }
    }
    return bestDistance <= this.tolerance ? best : '?';
  }

  // The board as texts: [row][col].
  texts(board) {
    return board.cells.map((line) => line.map((cell) => this.classify(cell)));
  }
}

// The board as rows of characters, for messages and logs: '.' for blank.
export function drawTexts(texts) {
  return texts.map((line) => line.map((t) => (t === '' ? '.' : t === '*' ? '*' : t)).join('')).join('\n');
}

export function find(texts, wanted) {
  const found = [];
  texts.forEach((line, row) =>
    line.forEach((t, col) => {
      if (t === wanted) {
        found.push([col, row]);
      }
    }),
  );
  return found;
}

// A shortest path of steps left, right, up and down from `from` to `to` over
// cells that are not walls; the first step's key ('a', 'd', 'w', 's'), or null
// when there is no path or the two are the same cell.
export function firstStep(from, to) {
  const key = (c, r) => r * cols + c;
  const steps = [
    ['a', -1, 0],
    ['d', 1, 0],
    ['w', 0, -1],
    ['s', 0, 1],
  ];
  const start = key(...from);
  const goal = key(...to);
  if (start === goal) {
    return null;
  }
  const firstKey = new Map([[start, null]]);
  const queue = [from];
  while (queue.length > 0) {
    const [c, r] = queue.shift();
    for (const [k, dc, dr] of steps) {
      const nc = c + dc;
      const nr = r + dr;
      if (nc < 0 || nr < 0 || nc >= cols || nr >= rows || isWall(nc, nr)) {
        continue;
      }
      const n = key(nc, nr);
      if (firstKey.has(n)) {
        continue;
      }
      const via = firstKey.get(key(c, r)) ?? k;
      if (n === goal) {
        return via;
      }
      firstKey.set(n, via);
      queue.push([nc, nr]);
    }
  }
  return null;
}
