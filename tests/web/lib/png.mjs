// SPDX-License-Identifier: MIT
// Decodes the PNG screenshots Chromium takes into RGBA pixels, with node:zlib
// alone: 8 bits a channel, grey, RGB or RGBA, with or without alpha, not
// interlaced. That covers every screenshot Chromium makes; anything else is
// refused loudly rather than read wrong.
import { inflateSync } from 'node:zlib';

const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

// Channels per pixel for each colour type this decoder reads.
const channelsOf = { 0: 1, 2: 3, 4: 2, 6: 4 };

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  if (pa <= pb && pa <= pc) {
    return a;
  }
  return pb <= pc ? b : c;
}

// { width, height, data } with data holding width * height * 4 bytes, RGBA,
// row after row.
export function decodePng(buffer) {
  const png = Buffer.isBuffer(buffer) ? buffer : Buffer.from(buffer);
  if (png.length < 8 || !png.subarray(0, 8).equals(signature)) {
    throw new Error('not a PNG file');
  }
  let width = 0;
  let height = 0;
  let channels = 0;
  const idat = [];
  let at = 8;
  let sawEnd = false;
  while (at + 8 <= png.length && !sawEnd) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const data = png.subarray(at + 8, at + 8 + length);
    if (data.length !== length) {
      throw new Error(`PNG chunk ${type} cut short`);
    }
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      const depth = data[8];
      const colourType = data[9];
      const interlace = data[12];
      channels = channelsOf[colourType] ?? 0;
      if (depth !== 8 || channels === 0 || interlace !== 0) {
        throw new Error(`PNG with depth ${depth}, colour type ${colourType}, interlace ${interlace}: not read here`);
      }
    } else if (type === 'IDAT') {
      idat.push(data);
    } else if (type === 'IEND') {
      sawEnd = true;
    }
    at += 12 + length;
  }
  if (width === 0 || height === 0 || idat.length === 0) {
    throw new Error('PNG without header or image data');
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  if (raw.length < height * (stride + 1)) {
    throw new Error(`PNG image data of ${raw.length} bytes, expected ${height * (stride + 1)}`);
  }
  const rows = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const src = y * (stride + 1) + 1;
    const dst = y * stride;
    for (let x = 0; x < stride; ++x) {
      const value = raw[src + x];
      const left = x >= channels ? rows[dst + x - channels] : 0;
      const up = y > 0 ? rows[dst - stride + x] : 0;
      const upLeft = y > 0 && x >= channels ? rows[dst - stride + x - channels] : 0;
      let out;
      switch (filter) {
        case 0:
          out = value;
          break;
        case 1:
          out = value + left;
          break;
        case 2:
          out = value + up;
          break;
        case 3:
          out = value + ((left + up) >> 1);
          break;
        case 4:
          out = value + paeth(left, up, upLeft);
          break;
        default:
          throw new Error(`PNG row ${y} has unknown filter ${filter}`);
      }
      rows[dst + x] = out & 0xff;
    }
  }
  const rgba = new Uint8Array(width * height * 4);
  for (let i = 0, p = 0; i < width * height; ++i, p += channels) {
    const o = i * 4;
    if (channels >= 3) {
      rgba[o] = rows[p];
      rgba[o + 1] = rows[p + 1];
      rgba[o + 2] = rows[p + 2];
      rgba[o + 3] = channels === 4 ? rows[p + 3] : 255;
    } else {
      rgba[o] = rgba[o + 1] = rgba[o + 2] = rows[p];
      rgba[o + 3] = channels === 2 ? rows[p + 1] : 255;
    }
  }
  return { width, height, data: rgba };
}
