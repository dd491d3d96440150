// SPDX-License-Identifier: MIT
// The page's deployable folder as the build leaves it: the page's files and
// nothing else, each compressed copy the same bytes as its file, a page with
// no inline script or style under its own Content-Security-Policy, and the
// build's version with every file's size and digest where the loader and the
// service worker check them.
//
//   TELA_SITE=<site folder> node --test tests/web/site_test.mjs
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFile, readdir } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { brotliDecompressSync, gunzipSync } from 'node:zlib';

const site = path.resolve(process.env.TELA_SITE ?? 'build/web/site');

async function listing(folder, prefix = '') {
  const out = [];
  for (const entry of await readdir(folder, { withFileTypes: true })) {
    const name = `${prefix}${entry.name}`;
    if (entry.isDirectory()) {
      out.push(...(await listing(path.join(folder, entry.name), `${name}/`)));
    } else {
      out.push(name);
    }
  }
  return out.sort();
}

test("the folder holds the page's files and only them", async () => {
  const compressed = (name) => [name, `${name}.br`, `${name}.gz`];
  const icons = [32, 48, 96, 128, 192, 256, 512].map((s) => `icons/tela-${s}.png`);
  const want = [
    ...compressed('tela.html'),
    ...compressed('index.html'),
    ...compressed('tela-loader.js'),
    ...compressed('tela.css'),
    ...compressed('tela.js'),
    ...compressed('tela.wasm'),
    ...compressed('tela-sw.js'),
    ...compressed('tela.webmanifest'),
    ...compressed('icons/tela.svg'),
    ...icons,
  ].sort();
  assert.deepEqual(await listing(site), want);
});

test('each .br and .gz copy is its file, byte for byte', async () => {
  for (const name of await listing(site)) {
    const unpack = name.endsWith('.br') ? brotliDecompressSync : name.endsWith('.gz') ? gunzipSync : null;
    if (!unpack) {
      continue;
    }
    const original = await readFile(path.join(site, name.slice(0, -3)));
    assert.ok(unpack(await readFile(path.join(site, name))).equals(original), name);
  }
});

test("the page's policy: scripts and WebAssembly of its own folder, no objects, no base, nothing inline", async () => {
  const html = await readFile(path.join(site, 'tela.html'), 'utf8');
  const policy = html.match(/<meta http-equiv="Content-Security-Policy" content="([^"]+)">/)?.[1];
  assert.ok(policy, 'no Content-Security-Policy meta');
  const directives = Object.fromEntries(
    policy
      .split(';')
      .map((d) => d.trim().split(/\s+/))
      .map(([k, ...v]) => [k, v]),
  );
  assert.deepEqual(directives['script-src'].sort(), ["'self'", "'wasm-unsafe-eval'"].sort());
  assert.deepEqual(directives['object-src'], ["'none'"]);
  assert.deepEqual(directives['base-uri'], ["'none'"]);
  // Nothing a host's stricter script-src or style-src would refuse.
  assert.doesNotMatch(html, /<script(?![^>]*\ssrc=)[^>]*>/);
  assert.doesNotMatch(html, /<style|\sstyle=|\son[a-z]+=/i);
  assert.doesNotMatch(html, /@TELA_[A-Z_]+@/);
  assert.ok((await readFile(path.join(site, 'index.html'))).equals(Buffer.from(html)), 'index.html is not tela.html');
});

test("the version and every file's size and digest, where the loader and the worker check them", async () => {
  const fact = async (name) => {
    const bytes = await readFile(path.join(site, name));
    return [bytes.length, `sha256-${createHash('sha256').update(bytes).digest('base64')}`];
  };
  const html = await readFile(path.join(site, 'tela.html'), 'utf8');
  const version = html.match(/data-tela-version="([0-9a-f]{16})"/)?.[1];
  assert.ok(version, 'the page names no version');
  const loader = await readFile(path.join(site, 'tela-loader.js'), 'utf8');
  const css = await readFile(path.join(site, 'tela.css'), 'utf8');
  const worker = await readFile(path.join(site, 'tela-sw.js'), 'utf8');
  for (const [name, text] of [
    ['tela-loader.js', loader],
    ['tela.css', css],
    ['tela-sw.js', worker],
  ]) {
    assert.doesNotMatch(text, /@TELA_[A-Z_]+@/, name);
    assert.ok(text.includes(version), `${name} does not carry the version ${version}`);
  }
  const [jsSize, jsDigest] = await fact('tela.js');
  const [wasmSize, wasmDigest] = await fact('tela.wasm');
  assert.ok(loader.includes(`var jsDigest = '${jsDigest}';`), 'the loader has another digest of tela.js');
  assert.ok(
    loader.includes(`var wasmBytes = Number('${wasmSize}');`) && loader.includes(`var wasmDigest = '${wasmDigest}';`),
    'the loader has other facts of tela.wasm',
  );
  assert.ok(jsSize > 0);
  // The worker keeps every file the page names, with its true size and digest.
  const kept = Object.fromEntries(
    [...worker.matchAll(/^ {2}'([^']+)': \[(\d+), '([^']+)'\],$/gm)].map((m) => [m[1], [Number(m[2]), m[3]]]),
  );
  const named = [...html.matchAll(/\s(?:href|src)="([^"?#]+)/g)].map((m) => m[1]).concat(['tela.js', 'tela.wasm']);
  for (const name of new Set(named)) {
    assert.ok(kept[name], `the worker does not keep ${name}`);
  }
  for (const [name, facts] of Object.entries(kept)) {
    assert.deepEqual(facts, await fact(name), name);
  }
});
