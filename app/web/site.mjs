#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// Finishes the page's folder once the program is linked into it: writes
// tela.html from its template (the size of tela.wasm for the progress bar, the
// hash of its inline script for the Content-Security-Policy), the service
// worker with a cache named after a hash of every file, and beside each file
// that compresses a .br and a .gz copy. Anything else in the folder (a file an
// older build left) is removed, so that the folder holds the page and only it.
//
//   node app/web/site.mjs <site folder> <tela.html template> <service worker template>
import { createHash } from 'node:crypto';
import { readFile, readdir, rm, stat, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

const [site, htmlTemplate, workerTemplate] = process.argv.slice(2);
if (!workerTemplate) {
  process.stderr.write('usage: node app/web/site.mjs <site folder> <tela.html template> <service worker template>\n');
  process.exit(2);
}

const worker = 'tela-sw.js';
// The files the build puts here, besides the icons.
const pageFiles = ['tela.html', 'tela.js', 'tela.wasm', 'tela.webmanifest'];
const compressible = /\.(html|js|wasm|webmanifest|svg)$/;

const icons = (await readdir(path.join(site, 'icons'))).filter((n) => /\.(png|svg)$/.test(n)).sort().map((n) => `icons/${n}`);
const cached = [...pageFiles, ...icons];
const template = await readFile(htmlTemplate, 'utf8');
// The version is the hash of everything but the page itself, whose template
// stands in for it, since the page carries the version.
const hash = createHash('sha256');
for (const name of cached) {
  const bytes = name === 'tela.html' ? Buffer.from(template) : await readFile(path.join(site, name));
  hash.update(name).update('\0').update(bytes).update('\0');
}
const version = hash.digest('hex').slice(0, 16);

const wasmBytes = (await stat(path.join(site, 'tela.wasm'))).size;
let html = template.replaceAll('@TELA_WASM_BYTES@', String(wasmBytes)).replaceAll('@TELA_PAGE_VERSION@', version);
const hashes = [...html.matchAll(/<script>([\s\S]*?)<\/script>/g)].map(
  (m) => `'sha256-${createHash('sha256').update(m[1], 'utf8').digest('base64')}'`,
);
html = html.replace('@TELA_SCRIPT_HASHES@', hashes.join(' '));
await writeFile(path.join(site, 'tela.html'), html);

const workerText = (await readFile(workerTemplate, 'utf8'))
  .replace('@TELA_PAGE_VERSION@', version)
  .replace('@TELA_PAGE_FILES@', cached.map((n) => `'${n}'`).join(', '));
await writeFile(path.join(site, worker), workerText);

const keep = new Set([...cached, worker]);
for (const name of [...keep]) {
  if (!compressible.test(name)) {
    continue;
  }
  const bytes = await readFile(path.join(site, name));
  const copies = [
    [`${name}.br`, brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length } })],
    [`${name}.gz`, gzipSync(bytes, { level: 9 })],
  ];
  for (const [copy, packed] of copies) {
    if (packed.length < bytes.length) {
      await writeFile(path.join(site, copy), packed);
      keep.add(copy);
    }
  }
}

// What is left over from another build goes.
async function prune(folder, prefix) {
  for (const entry of await readdir(folder, { withFileTypes: true })) {
    const name = `${prefix}${entry.name}`;
    if (entry.isDirectory() && name === 'icons') {
      await prune(path.join(folder, entry.name), 'icons/');
    } else if (!keep.has(name)) {
      await rm(path.join(folder, entry.name), { recursive: true, force: true });
    }
  }
}
await prune(site, '');
