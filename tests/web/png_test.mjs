// SPDX-License-Identifier: MIT
// The PNG reader the web tests see the board through: images encoded here with
// every row filter and colour type must come back pixel for pixel, and what it
// cannot read it must refuse.
//
//   node --test tests/web/png_test.mjs
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { deflateSync } from 'node:zlib';
import { decodePng } from './lib/png.mjs';

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) {
    c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  }
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) {
    c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  }
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'latin1');
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Encodes samples (row after row, `channels` a pixel) with the given filter on
// each row, in as many IDAT chunks as asked.
function encode({ width, height, colourType, channels, samples, filters, idatChunks = 1, depth = 8, interlace = 0 }) {
  const stride = width * channels;
  const raw = Buffer.alloc(height * (stride + 1));
  for (let y = 0; y < height; ++y) {
    const filter = filters[y % filters.length];
    raw[y * (stride + 1)] = filter;
    for (let x = 0; x < stride; ++x) {
      const value = samples[y * stride + x];
      const left = x >= channels ? samples[y * stride + x - channels] : 0;
      const up = y > 0 ? samples[(y - 1) * stride + x] : 0;
      const upLeft = y > 0 && x >= channels ? samples[(y - 1) * stride + x - channels] : 0;
      const predicted = [0, left, up, (left + up) >> 1, paeth(left, up, upLeft)][filter];
      raw[y * (stride + 1) + 1 + x] = (value - predicted) & 0xff;
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = depth;
  header[9] = colourType;
  header[12] = interlace;
  const compressed = deflateSync(raw);
  const parts = [];
  const size = Math.ceil(compressed.length / idatChunks);
  for (let i = 0; i < compressed.length; i += size) {
    parts.push(chunk('IDAT', compressed.subarray(i, i + size)));
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    ...parts,
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

// Samples that make every filter's arithmetic wrap somewhere.
function samplesFor(width, height, channels, seed) {
  const out = new Uint8Array(width * height * channels);
  let s = seed;
  for (let i = 0; i < out.length; ++i) {
    s = (s * 1103515245 + 12345) >>> 0;
    out[i] = i % 7 === 0 ? 255 : (s >>> 16) & 0xff;
  }
  return out;
}

function expectedRgba(samples, channels, count) {
  const out = new Uint8Array(count * 4);
  for (let i = 0; i < count; ++i) {
    const p = i * channels;
    const [r, g, b, a] =
      channels === 4
        ? [samples[p], samples[p + 1], samples[p + 2], samples[p + 3]]
        : channels === 3
          ? [samples[p], samples[p + 1], samples[p + 2], 255]
          : channels === 2
            ? [samples[p], samples[p], samples[p], samples[p + 1]]
            : [samples[p], samples[p], samples[p], 255];
    out.set([r, g, b, a], i * 4);
  }
  return out;
}

test('every row filter and colour type reads back exactly', () => {
  const colourTypes = [
    [6, 4, 'RGBA'],
    [2, 3, 'RGB'],
    [4, 2, 'grey with alpha'],
    [0, 1, 'grey'],
  ];
  const filterSets = [[0], [1], [2], [3], [4], [4, 3, 2, 1, 0]];
  for (const [colourType, channels, name] of colourTypes) {
    for (const filters of filterSets) {
      const width = 13;
      const height = 7;
      const samples = samplesFor(width, height, channels, colourType * 10 + filters[0]);
      const png = encode({ width, height, colourType, channels, samples, filters, idatChunks: 3 });
      const image = decodePng(png);
      assert.equal(image.width, width);
      assert.equal(image.height, height);
      assert.deepEqual(image.data, expectedRgba(samples, channels, width * height), `${name}, filters ${filters}`);
    }
  }
});

test('refuses what it does not read', () => {
  const samples = samplesFor(4, 4, 3, 1);
  const cases = [
    ['not a PNG', Buffer.from('GIF89a......'), /not a PNG/],
    [
      '16 bits a channel',
      encode({ width: 4, height: 4, colourType: 2, channels: 3, samples, filters: [0], depth: 16 }),
      /depth 16/,
    ],
    [
      'interlaced',
      encode({ width: 4, height: 4, colourType: 2, channels: 3, samples, filters: [0], interlace: 1 }),
      /interlace 1/,
    ],
    ['palette', encode({ width: 4, height: 4, colourType: 3, channels: 1, samples, filters: [0] }), /colour type 3/],
  ];
  for (const [name, png, message] of cases) {
    assert.throws(() => decodePng(png), message, name);
  }
  const good = encode({ width: 4, height: 4, colourType: 2, channels: 3, samples, filters: [0] });
  assert.throws(() => decodePng(good.subarray(0, good.length - 30)), /cut short|image data/, 'cut short');
});
