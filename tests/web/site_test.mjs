// SPDX-License-Identifier: MIT
// The page's deployable folder as the build leaves it: the page's files and
// nothing else, each compressed copy the same bytes as its file, and a page
// whose Content-Security-Policy names its own inline script by hash.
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

test('the folder holds the page\'s files and only them', async () => {
  const compressed = (name) => [name, `${name}.br`, `${name}.gz`];
  const icons = [32, 48, 96, 128, 192, 256, 512].map((s) => `icons/tela-${s}.png`);
  const want = [
    ...compressed('tela.html'),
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

test('the page\'s policy: its own scripts, its inline one by hash, WebAssembly, no objects, no base', async () => {
  const html = await readFile(path.join(site, 'tela.html'), 'utf8');
  const policy = html.match(/<meta http-equiv="Content-Security-Policy" content="([^"]+)">/)?.[1];
  assert.ok(policy, 'no Content-Security-Policy meta');
  const directives = Object.fromEntries(policy.split(';').map((d) => d.trim().split(/\s+/)).map(([k, ...v]) => [k, v]));
  const inline = [...html.matchAll(/<script>([\s\S]*?)<\/script>/g)].map((m) => `'sha256-${createHash('sha256').update(m[1]).digest('base64')}'`);
  assert.equal(inline.length, 1);
  assert.deepEqual(directives['script-src'].sort(), ["'self'", "'wasm-unsafe-eval'", ...inline].sort());
  assert.deepEqual(directives['object-src'], ["'none'"]);
  assert.deepEqual(directives['base-uri'], ["'none'"]);
  // No script comes from anywhere else, and nothing is left to fill in.
  assert.doesNotMatch(html, /<script[^>]+src=/);
  assert.doesNotMatch(html, /@TELA_[A-Z_]+@/);
  const version = html.match(/data-tela-version="([0-9a-f]{16})"/)?.[1];
  assert.ok(version, 'the page names no version');
  const worker = await readFile(path.join(site, 'tela-sw.js'), 'utf8');
  assert.match(worker, new RegExp(`const version = '${version}';`));
});
