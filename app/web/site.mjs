#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// Finishes the page's folder once the program is linked into it. The build's
// version is a hash of everything the page is made of; the page's own files
// (tela.html, its loader, its style sheet) are written from their templates
// with that version, the loader with the size and digest of tela.js and
// tela.wasm, and the service worker with the size and digest of every file it
// keeps, so that a page and a worker can tell a whole build from a half-written
// or mixed upload. index.html is tela.html again, so that the folder's own
// address starts the game. Beside each file that compresses go a .br and a
// .gz copy. Anything else in the folder (a file an older build left) is
// removed, so that the folder holds the page and only it.
//
//   node app/web/site.mjs <site folder> <folder of the page's templates>
import { createHash } from 'node:crypto';
import { readFile, readdir, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

const [site, templates] = process.argv.slice(2);
if (!templates) {
  process.stderr.write("usage: node app/web/site.mjs <site folder> <folder of the page's templates>\n");
  process.exit(2);
}

const worker = 'tela-sw.js';
// Written here from a template each.
const written = ['tela.html', 'tela-loader.js', 'tela.css'];
// What the program's link leaves here, and the manifest CMake writes.
const linked = ['tela.js', 'tela.wasm', 'tela.webmanifest'];
const compressible = /\.(html|js|css|wasm|webmanifest|svg)$/;

const icons = (await readdir(path.join(site, 'icons')))
  .filter((n) => /\.(png|svg)$/.test(n))
  .sort()
  .map((n) => `icons/${n}`);
const template = Object.fromEntries(
  await Promise.all(written.map(async (n) => [n, await readFile(path.join(templates, n), 'utf8')])),
);

// The version stands for every byte of the build: the linked files, the
// icons and the templates, whose written forms carry it.
const hash = createHash('sha256');
for (const name of [...written, ...linked, ...icons]) {
  const bytes = written.includes(name) ? Buffer.from(template[name]) : await readFile(path.join(site, name));
  hash.update(name).update('\0').update(bytes).update('\0');
}
const version = hash.digest('hex').slice(0, 16);

// A file's size and its digest in the form Subresource Integrity takes.
const facts = new Map();
async function fact(name) {
  const bytes = await readFile(path.join(site, name));
  const value = { size: bytes.length, digest: `sha256-${createHash('sha256').update(bytes).digest('base64')}` };
  facts.set(name, value);
  return value;
}
const js = await fact('tela.js');
const wasm = await fact('tela.wasm');
const stamp = (text) =>
  text
    .replaceAll('@TELA_PAGE_VERSION@', version)
    .replaceAll('@TELA_JS_DIGEST@', js.digest)
    .replaceAll('@TELA_WASM_BYTES@', String(wasm.size))
    .replaceAll('@TELA_WASM_DIGEST@', wasm.digest);
for (const name of written) {
  await writeFile(path.join(site, name), stamp(template[name]));
}
await writeFile(path.join(site, 'index.html'), await readFile(path.join(site, 'tela.html')));

const kept = [...written, ...linked, ...icons];
for (const name of kept) {
  if (!facts.has(name)) {
    await fact(name);
  }
}
const workerText = (await readFile(path.join(templates, worker), 'utf8'))
  .replace('@TELA_PAGE_VERSION@', version)
  .replace(
    '@TELA_PAGE_FILES@',
    kept.map((n) => `  '${n}': [${facts.get(n).size}, '${facts.get(n).digest}'],`).join('\n'),
  );
await writeFile(path.join(site, worker), workerText);

const keep = new Set([...kept, 'index.html', worker]);
for (const name of [...keep]) {
  if (!compressible.test(name)) {
    continue;
  }
  const bytes = await readFile(path.join(site, name));
  const copies = [
    [
      `${name}.br`,
      brotliCompressSync(bytes, {
        params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length },
      }),
    ],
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
