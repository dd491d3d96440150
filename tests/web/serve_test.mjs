// SPDX-License-Identifier: MIT
// The static server of the web build, run as the command a player starts
// (scripts/serve.mjs), over raw HTTP requests: the line it prints, the types
// the browser needs, the compressed copies, what the browser may keep, no
// way out of the folder and no dotfiles, and a clean end on a signal.
//
//   node --test tests/web/serve_test.mjs
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdir, mkdtemp, rm, symlink, writeFile } from 'node:fs/promises';
import { request } from 'node:http';
import { brotliCompressSync, gzipSync } from 'node:zlib';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

const serveScript = fileURLToPath(new URL('../../scripts/serve.mjs', import.meta.url));

// A folder laid out like the build's app folder, and a secret beside it that
// no request may reach.
let top;
let served;
let server;
let base;

const files = {
  'tela.html': '<!DOCTYPE html><title>tela</title>',
  'tela.js': 'console.log(1);',
  'tela.wasm': Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]),
  'manifest.webmanifest': '{"name":"tela"}',
  'icons/tela-48.png': Buffer.from([0x89, 0x50, 0x4e, 0x47]),
  'icons/tela.svg': '<svg xmlns="http://www.w3.org/2000/svg"/>',
  'data.json': '{}',
  'notes.unknownext': 'x',
  'packed.js': 'console.log("the plain one");',
  '.env': 'SECRET=1',
  '.git/config': '[core]',
  'icons/.hidden.png': 'x',
  'games/tela/index.html': "<!DOCTYPE html><title>the folder's own page</title>",
};
// Compressed copies, told apart from the plain file by their own text.
const packedBr = brotliCompressSync(Buffer.from('console.log("the br one");'));
const packedGz = gzipSync(Buffer.from('console.log("the gz one");'));

function startServe(args) {
  const child = spawn(process.execPath, [serveScript, ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  const firstLine = new Promise((resolve, reject) => {
    let out = '';
    let err = '';
    child.stdout.on('data', (d) => {
      out += d;
      const nl = out.indexOf('\n');
      if (nl >= 0) {
        resolve(out.slice(0, nl));
      }
    });
    child.stderr.on('data', (d) => {
      err += d;
    });
    exited.then(({ code }) => reject(new Error(`serve.mjs exited with ${code} before listening: ${err}`)));
  });
  return { child, exited, firstLine };
}

before(async () => {
  top = await mkdtemp(path.join(tmpdir(), 'tela-serve-'));
  served = path.join(top, 'app');
  await mkdir(path.join(served, 'icons'), { recursive: true });
  await mkdir(path.join(served, 'games/tela'), { recursive: true });
  await mkdir(path.join(served, 'empty-folder'));
  await mkdir(path.join(served, '.git'));
  for (const [name, body] of Object.entries(files)) {
    await writeFile(path.join(served, name), body);
  }
  await writeFile(path.join(served, 'packed.js.br'), packedBr);
  await writeFile(path.join(served, 'packed.js.gz'), packedGz);
  await writeFile(path.join(top, 'secret.txt'), 'not for the browser');
  // A link inside the folder that points out of it.
  await symlink(path.join(top, 'secret.txt'), path.join(served, 'link-out.txt'));
  server = startServe([served]);
  base = await server.firstLine;
});

after(async () => {
  if (server && server.child.exitCode === null && server.child.signalCode === null) {
    server.child.kill('SIGKILL');
  }
  await rm(top, { recursive: true, force: true });
});

// One request with the path sent exactly as given: the client normalises
// nothing, so "..", encoded or not, reaches the server as written.
function raw(method, target, extra = {}) {
  const { port } = new URL(base);
  return new Promise((resolve, reject) => {
    const socket = connect(Number(port), '127.0.0.1', () => {
      const more = Object.entries(extra)
        .map(([k, v]) => `${k}: ${v}\r\n`)
        .join('');
      socket.write(`${method} ${target} HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n${more}Connection: close\r\n\r\n`);
    });
    const chunks = [];
    socket.on('data', (d) => chunks.push(d));
    socket.on('error', reject);
    socket.on('end', () => {
      const text = Buffer.concat(chunks);
      const headEnd = text.indexOf('\r\n\r\n');
      const head = text.subarray(0, headEnd).toString('latin1').split('\r\n');
      const status = Number(head[0].split(' ')[1]);
      const headers = {};
      for (const line of head.slice(1)) {
        const colon = line.indexOf(':');
        headers[line.slice(0, colon).trim().toLowerCase()] = line.slice(colon + 1).trim();
      }
      resolve({ status, headers, body: text.subarray(headEnd + 4) });
    });
  });
}

test('prints the page to open, on the loopback address', () => {
  assert.match(base, /^http:\/\/127\.0\.0\.1:\d+\/tela\.html$/);
  assert.notEqual(new URL(base).port, '0');
});

test('sends each file whole with the type the browser needs', async () => {
  const cases = [
    ['/tela.html', 'text/html; charset=utf-8', files['tela.html']],
    ['/tela.js', 'text/javascript; charset=utf-8', files['tela.js']],
    ['/tela.wasm', 'application/wasm', files['tela.wasm']],
    ['/manifest.webmanifest', 'application/manifest+json', files['manifest.webmanifest']],
    ['/icons/tela-48.png', 'image/png', files['icons/tela-48.png']],
    ['/icons/tela.svg', 'image/svg+xml', files['icons/tela.svg']],
    ['/data.json', 'application/json', files['data.json']],
    ['/notes.unknownext', 'application/octet-stream', files['notes.unknownext']],
    ['/tela.html?v=2#top', 'text/html; charset=utf-8', files['tela.html']],
    ['/icons/%74ela.svg', 'image/svg+xml', files['icons/tela.svg']],
  ];
  for (const [target, type, body] of cases) {
    const res = await raw('GET', target);
    assert.equal(res.status, 200, target);
    assert.equal(res.headers['content-type'], type, target);
    assert.equal(res.headers['x-content-type-options'], 'nosniff', target);
    assert.deepEqual(res.body, Buffer.from(body), target);
    assert.equal(Number(res.headers['content-length']), Buffer.from(body).length, target);
  }
});

test('the compressed copy the browser takes, br first, the plain file otherwise', async () => {
  const cases = [
    // Accept-Encoding, what comes, as what
    ['br, gzip', packedBr, 'br'],
    ['gzip, deflate, br', packedBr, 'br'],
    ['gzip', packedGz, 'gzip'],
    ['br;q=0, gzip', packedGz, 'gzip'],
    ['identity', Buffer.from(files['packed.js']), undefined],
    [undefined, Buffer.from(files['packed.js']), undefined],
  ];
  for (const [accept, body, encoding] of cases) {
    const res = await raw('GET', '/packed.js', accept === undefined ? {} : { 'Accept-Encoding': accept });
    assert.equal(res.status, 200, accept);
    assert.equal(res.headers['content-encoding'], encoding, accept);
    assert.equal(res.headers['content-type'], 'text/javascript; charset=utf-8', accept);
    assert.equal(res.headers.vary, 'Accept-Encoding', accept);
    assert.deepEqual(res.body, body, accept);
  }
  // A file with no copy goes plain whatever is taken.
  const plain = await raw('GET', '/tela.js', { 'Accept-Encoding': 'br, gzip' });
  assert.equal(plain.headers['content-encoding'], undefined);
  assert.deepEqual(plain.body, Buffer.from(files['tela.js']));
});

test('the browser may keep a file but asks again each time, and an unchanged one comes as 304', async () => {
  const first = await raw('GET', '/tela.wasm');
  assert.equal(first.headers['cache-control'], 'no-cache');
  assert.doesNotMatch(first.headers['cache-control'], /no-store/);
  assert.ok(first.headers.etag);
  const again = await raw('GET', '/tela.wasm', { 'If-None-Match': first.headers.etag });
  assert.equal(again.status, 304);
  assert.equal(again.body.length, 0);
  const other = await raw('GET', '/tela.wasm', { 'If-None-Match': '"something else"' });
  assert.equal(other.status, 200);
  assert.deepEqual(other.body, files['tela.wasm']);
  // The compressed copy is another body, with a tag of its own.
  const br = await raw('GET', '/packed.js', { 'Accept-Encoding': 'br' });
  const plain = await raw('GET', '/packed.js');
  assert.notEqual(br.headers.etag, plain.headers.etag);
});

test('no dotfile or dot folder, in any spelling', async () => {
  for (const target of ['/.env', '/%2eenv', '/.git/config', '/.git/', '/icons/.hidden.png', '/./.env']) {
    const res = await raw('GET', target);
    assert.equal(res.status, 404, target);
    assert.ok(!res.body.includes('SECRET') && !res.body.includes('[core]'), target);
  }
});

test('HEAD gives the headers of GET and no body', async () => {
  const res = await raw('HEAD', '/tela.wasm');
  assert.equal(res.status, 200);
  assert.equal(res.headers['content-type'], 'application/wasm');
  assert.equal(Number(res.headers['content-length']), files['tela.wasm'].length);
  assert.equal(res.body.length, 0);
});

test('nothing outside the folder, in any spelling, and no listings', async () => {
  const cases = [
    ['/../secret.txt', [400, 404]],
    ['/icons/../../secret.txt', [400, 404]],
    ['/%2e%2e/secret.txt', [400, 404]],
    ['/%2E%2E/secret.txt', [400, 404]],
    ['/icons/%2e%2e%2f%2e%2e%2fsecret.txt', [400, 404]],
    ['/..%2fsecret.txt', [400, 404]],
    ['/..%5csecret.txt', [400, 404]],
    ['/icons\\..\\..\\secret.txt', [400, 404]],
    ['//etc/passwd', [400, 404]],
    [path.join(top, 'secret.txt'), [400, 404]],
    ['/tela.html%00.png', [400, 404]],
    ['/%00', [400, 404]],
    ['/%zz', [400, 404]],
    [`http://127.0.0.1/../secret.txt`, [400, 404]],
    ['*', [400, 404]],
    ['/link-out.txt', [404]],
    ['/', [404]],
    ['/icons/', [404]],
    ['/empty-folder', [301]],
    ['/empty-folder/', [404]],
    ['/missing.js', [404]],
    ['/icons/missing.png', [404]],
  ];
  for (const [target, statuses] of cases) {
    const res = await raw('GET', target);
    assert.ok(statuses.includes(res.status), `${target}: status ${res.status}, wanted ${statuses.join(' or ')}`);
    assert.ok(!res.body.includes('not for the browser'), `${target} sent the secret`);
    assert.ok(!res.body.includes('tela-48.png'), `${target} listed a folder`);
  }
});

test("a folder's address is its index.html, and the folder named without its slash is sent there", async () => {
  const cases = [
    ['/games/tela/', 200, null],
    ['/games/tela/?from=home', 200, null],
    ['/games/tela', 301, '/games/tela/'],
    ['/games/tela?from=home', 301, '/games/tela/?from=home'],
    ['//games/tela', 301, '/games/tela/'],
    ['/games', 301, '/games/'],
    ['/games/', 404, null],
  ];
  for (const [target, status, location] of cases) {
    const res = await raw('GET', target);
    assert.equal(res.status, status, target);
    assert.equal(res.headers.location ?? null, location, target);
    if (status === 200) {
      assert.equal(res.headers['content-type'], 'text/html; charset=utf-8', target);
      assert.equal(res.body.toString(), files['games/tela/index.html'], target);
    }
  }
});

test('only GET and HEAD', async () => {
  for (const method of ['POST', 'PUT', 'DELETE', 'OPTIONS', 'PATCH']) {
    const res = await raw(method, '/tela.html');
    assert.equal(res.status, 405, method);
    assert.equal(res.headers.allow, 'GET, HEAD', method);
  }
});

test('--port serves on the port asked for', async () => {
  // A free port, found by taking one and giving it back.
  const probe = startServe([served]);
  const port = Number(new URL(await probe.firstLine).port);
  probe.child.kill('SIGTERM');
  await probe.exited;
  const fixed = startServe([served, '--port', String(port), '--page', 'other.html']);
  try {
    assert.equal(await fixed.firstLine, `http://127.0.0.1:${port}/other.html`);
    const status = await new Promise((resolve, reject) => {
      request({ host: '127.0.0.1', port, path: '/tela.html' }, (res) => {
        res.resume();
        resolve(res.statusCode);
      })
        .on('error', reject)
        .end();
    });
    assert.equal(status, 200);
  } finally {
    fixed.child.kill('SIGTERM');
    await fixed.exited;
  }
});

test('refuses what it cannot serve, with a message', async () => {
  const cases = [
    [[path.join(top, 'no-such-folder')], 1, /cannot serve/],
    [[path.join(served, 'tela.html')], 1, /not a folder/],
    [[], 2, /which folder/],
    [[served, '--port', 'x'], 2, /--port/],
    [[served, '--bogus'], 2, /unknown option/],
  ];
  for (const [args, code, message] of cases) {
    const child = spawn(process.execPath, [serveScript, ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
    let err = '';
    let out = '';
    child.stderr.on('data', (d) => (err += d));
    child.stdout.on('data', (d) => (out += d));
    const exit = await new Promise((resolve) => child.on('exit', (c) => resolve(c)));
    assert.equal(exit, code, `${args.join(' ')}: ${err}`);
    assert.match(err, message, args.join(' '));
    assert.equal(out, '', args.join(' '));
  }
});

// Last: the server ends with status 0 on a signal, even with a connection
// left open as a browser leaves one.
test('ends cleanly on SIGTERM and SIGINT', async () => {
  for (const signal of ['SIGTERM', 'SIGINT']) {
    const s = signal === 'SIGTERM' ? server : startServe([served]);
    const page = await s.firstLine;
    const { port } = new URL(page);
    const socket = connect(Number(port), '127.0.0.1');
    await new Promise((resolve) => socket.on('connect', resolve));
    socket.write(`GET /tela.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n`);
    await new Promise((resolve) => socket.once('data', resolve));
    socket.on('error', () => {});
    s.child.kill(signal);
    let timer;
    const result = await Promise.race([
      s.exited,
      new Promise((resolve) => {
        timer = setTimeout(() => resolve({ code: 'still running after 5 s' }), 5000);
      }),
    ]);
    clearTimeout(timer);
    socket.destroy();
    if (result.code === 'still running after 5 s') {
      s.child.kill('SIGKILL');
    }
    assert.deepEqual(result, { code: 0, signal: null }, signal);
  }
});
