#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// A plain static file server for the web build, on the loopback address only.
// The page must come over HTTP: a page opened from file:// cannot fetch its
// .wasm, and the .wasm must come as application/wasm to be compiled as it
// streams in. Where the folder holds a .br or .gz copy beside a file and the
// browser takes that encoding, the copy goes instead. Dotfiles are never sent.
//
//   node scripts/serve.mjs <folder> [--port N] [--page NAME] [--log]
//
// --port 0 (the default) takes a free port. Once listening, it prints one line,
// the address of the page to open (tela.html unless --page names another), and
// serves until SIGTERM or SIGINT. --log prints each request on stderr.
//
// The tests and benchmarks import startServer() and run it in their own
// process, so that no server outlives them whatever ends them.
import { createHash } from 'node:crypto';
import { createReadStream } from 'node:fs';
import { realpath, stat } from 'node:fs/promises';
import { createServer } from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

// What the page and its parts are sent as. Anything else goes as bytes, and
// nosniff stops the browser from guessing better.
export const mimeTypes = {
  '.html': 'text/html; charset=utf-8',
  '.htm': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.txt': 'text/plain; charset=utf-8',
  '.map': 'application/json',
};

export function mimeType(file) {
  return mimeTypes[path.extname(file).toLowerCase()] ?? 'application/octet-stream';
}

// The file under root that a request path names, or an HTTP status saying why
// there is none (or, for a folder named without its slash, where it is).
// Every way out of the folder ends here: "..", in any encoding,
// since the check runs on the decoded path; NUL and backslashes, which no file
// of ours holds and which only serve to confuse path handling; and symbolic
// links, since the real path must still lie under the folder's real path.
export async function resolveRequest(root, rawUrl) {
  if (typeof rawUrl !== 'string' || !rawUrl.startsWith('/')) {
    // Absolute-form ("http://host/x") and asterisk-form requests: a proxy's
    // business, not ours.
    return { status: 400 };
  }
  const rawPath = rawUrl.split(/[?#]/, 1)[0];
  let decoded;
  try {
    decoded = decodeURIComponent(rawPath);
  } catch {
    return { status: 400 };
  }
  if (decoded.includes('\0') || decoded.includes('\\')) {
    return { status: 400 };
  }
  const segments = decoded.split('/');
  // "..", and every dotfile or dot folder (.git, .env, .htaccess): nothing
  // of the page's is named so.
  if (segments.some((s) => s.startsWith('.') && s !== '.')) {
    return { status: 404 };
  }
  const relative = segments.filter((s) => s !== '' && s !== '.').join('/');
  // A folder's address is its index.html, as on any static host; there are
  // no listings.
  const folder = decoded.endsWith('/');
  const candidate = path.join(root, relative, folder ? 'index.html' : '');
  let real;
  try {
    real = await realpath(candidate);
  } catch {
    return { status: 404 };
  }
  if (!real.startsWith(root + path.sep)) {
    return { status: 404 };
  }
  let info;
  try {
    info = await stat(real);
  } catch {
    return { status: 404 };
  }
  if (info.isDirectory() && !folder) {
    // A folder named without its slash: its own address is the one with it,
    // against which the page's relative addresses resolve.
    // Made of the checked path, so that "//host" never becomes another host.
    return {
      status: 301,
      location: `/${relative.split('/').map(encodeURIComponent).join('/')}/${rawUrl.slice(rawPath.length)}`,
    };
  }
  if (!info.isFile()) {
    return { status: 404 };
  }
  return { status: 200, file: real, size: info.size, mtime: info.mtime };
}

// The encodings a request's Accept-Encoding takes, "q=0" ones left out.
export function acceptedEncodings(header) {
  const taken = new Set();
  for (const part of String(header ?? '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    if (name && !(q && Number(q.slice(2)) === 0)) {
      taken.add(name);
    }
  }
  return taken;
}

// The copy of `found` to send for these encodings: br before gzip, and only
// a copy that is there as a plain file beside it.
async function precompressed(found, encodings) {
  for (const [encoding, suffix] of [
    ['br', '.br'],
    ['gzip', '.gz'],
  ]) {
    if (!encodings.has(encoding)) {
      continue;
    }
    try {
      const info = await stat(found.file + suffix);
      if (info.isFile()) {
        return { encoding, file: found.file + suffix, size: info.size, mtime: info.mtime };
      }
    } catch {
      // No such copy.
    }
  }
  return null;
}

const reasons = {
  301: 'Moved Permanently',
  400: 'Bad Request',
  404: 'Not Found',
  405: 'Method Not Allowed',
  500: 'Internal Server Error',
};

function sendStatus(res, status, extraHeaders = {}) {
  const body = `${status} ${reasons[status] ?? ''}\n`;
  res.writeHead(status, {
    'Content-Type': 'text/plain; charset=utf-8',
    'Content-Length': Buffer.byteLength(body),
    'X-Content-Type-Options': 'nosniff',
    ...extraHeaders,
  });
  res.end(res.req.method === 'HEAD' ? undefined : body);
}

// Starts serving `folder` on 127.0.0.1. Resolves once listening, with the
// server, its port and the stop() that closes it and every open connection.
export async function startServer(folder, { port = 0, log = null } = {}) {
  const root = await realpath(folder);
  if (!(await stat(root)).isDirectory()) {
    throw new Error(`${folder} is not a folder`);
  }
  const server = createServer(async (req, res) => {
    // The method, the path, the status, then the bytes of the body and its
    // encoding where one was sent.
    res.on('finish', () => {
      const body = req.method === 'GET' && res.statusCode === 200 ? res.telaBody : null;
      log?.(
        `${req.method} ${req.url} ${res.statusCode}${body ? ` ${body.size}${body.encoding ? ` ${body.encoding}` : ''}` : ''}`,
      );
    });
    try {
      if (req.method !== 'GET' && req.method !== 'HEAD') {
        sendStatus(res, 405, { Allow: 'GET, HEAD' });
        return;
      }
      const found = await resolveRequest(root, req.url);
      if (found.status !== 200) {
        sendStatus(res, found.status, found.location ? { Location: found.location } : {});
        return;
      }
      const copy = await precompressed(found, acceptedEncodings(req.headers['accept-encoding']));
      const sent = copy ?? found;
      // The browser may keep what it got, but asks each time whether it is
      // still the build that is there (no-cache, not no-store, which would
      // also keep a page out of the back/forward cache): a rebuilt tela.wasm
      // is never mixed with a kept tela.js.
      const tag = `"${createHash('sha1').update(`${sent.file}:${sent.size}:${sent.mtime.getTime()}`).digest('base64url')}"`;
      const headers = {
        'Content-Type': mimeType(found.file),
        'Last-Modified': found.mtime.toUTCString(),
        ETag: tag,
        'Cache-Control': 'no-cache',
        Vary: 'Accept-Encoding',
        'X-Content-Type-Options': 'nosniff',
      };
      if (copy) {
        headers['Content-Encoding'] = copy.encoding;
      }
      const match = req.headers['if-none-match'];
      if (match && match.split(',').some((t) => t.trim().replace(/^W\//, '') === tag)) {
        res.writeHead(304, headers);
        res.end();
        return;
      }
      res.telaBody = { size: sent.size, encoding: copy?.encoding };
      res.writeHead(200, { ...headers, 'Content-Length': sent.size });
      if (req.method === 'HEAD') {
        res.end();
        return;
      }
      const stream = createReadStream(sent.file);
      stream.on('error', () => res.destroy());
      stream.pipe(res);
    } catch (error) {
      log?.(`error serving ${req.url}: ${error.message}`);
      if (!res.headersSent) {
        sendStatus(res, 500);
      } else {
        res.destroy();
      }
    }
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      server.off('error', reject);
      resolve();
    });
  });
  const stop = () =>
    new Promise((resolve) => {
      server.close(() => resolve());
      // Keep-alive connections of a browser would hold close() open.
      server.closeAllConnections();
    });
  return { server, port: server.address().port, root, stop };
}

function usage(message) {
  if (message) {
    process.stderr.write(`serve.mjs: ${message}\n`);
  }
  process.stderr.write('usage: node scripts/serve.mjs <folder> [--port N] [--page NAME] [--log]\n');
  process.exit(2);
}

async function main(argv) {
  let folder = null;
  let port = 0;
  let page = 'tela.html';
  let log = null;
  for (let i = 0; i < argv.length; ++i) {
    const arg = argv[i];
    if (arg === '--port') {
      const value = argv[++i];
      if (value === undefined || !/^\d+$/.test(value) || Number(value) > 65535) {
        usage(`--port wants a number from 0 to 65535, not ${value ?? 'nothing'}`);
      }
      port = Number(value);
    } else if (arg === '--page') {
      page = argv[++i];
      if (!page) {
        usage('--page wants a file name');
      }
    } else if (arg === '--log') {
      log = (line) => process.stderr.write(`serve.mjs: ${line}\n`);
    } else if (arg === '--help' || arg === '-h') {
      usage();
    } else if (arg.startsWith('-')) {
      usage(`unknown option ${arg}`);
    } else if (folder === null) {
      folder = arg;
    } else {
      usage(`one folder only, not also ${arg}`);
    }
  }
  if (folder === null) {
    usage('which folder?');
  }
  let served;
  try {
    served = await startServer(folder, { port, log });
  } catch (error) {
    process.stderr.write(`serve.mjs: cannot serve ${folder}: ${error.message}\n`);
    process.exit(1);
  }
  let stopping = false;
  const stop = async () => {
    if (stopping) {
      return;
    }
    stopping = true;
    await served.stop();
    process.exit(0);
  };
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
  process.stdout.write(`http://127.0.0.1:${served.port}/${encodeURI(page)}\n`);
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  await main(process.argv.slice(2));
}
