// SPDX-License-Identifier: MIT
// The fault-injecting server the page's load tests stand in front of
// scripts/serve.mjs: it breaks what each case asks (a file missing, cut
// short, of the wrong kind, hung, a connection reset, the server killed
// while tela.wasm comes), sends another type or a host's own headers, and trickles a file
// to slow a load down.
import { createServer, request as httpRequest } from 'node:http';
import { setTimeout as sleep } from 'node:timers/promises';

// Stands in front of the real server. `faults` maps a file name (tela.js,
// tela.wasm) to what goes wrong with it; `types` to the Content-Type a
// server with another table of types sends for it; `headers` are sent with
// every answer (a host's own Content-Security-Policy); `log` keeps every
// request it passed on, with the status and the bytes of the body.
export async function faultyServer(upstreamPort) {
  const faults = new Map();
  const types = new Map();
  const extra = {};
  const log = [];
  const sockets = new Set();
  let killAfterMs = null;
  let trickle = null;
  const upstream = (req) =>
    new Promise((resolve, reject) => {
      const up = httpRequest(
        { host: '127.0.0.1', port: upstreamPort, path: req.url, method: req.method, headers: req.headers },
        (res) => {
          const chunks = [];
          res.on('data', (c) => chunks.push(c));
          res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
        },
      );
      up.on('error', reject);
      up.end();
    });
  const server = createServer(async (req, res) => {
    const name = decodeURIComponent(req.url.split('?')[0]).replace(/^\/+/, '');
    // A missing file is missing for HEAD too.
    const fault = faults.get(name);
    if (name === 'tela.wasm' && killAfterMs !== null) {
      const ms = killAfterMs;
      killAfterMs = null;
      setTimeout(() => {
        server.close();
        for (const s of sockets) s.destroy();
      }, ms);
    }
    if (fault === 'hang') {
      return;
    }
    if (fault === 'reset-now') {
      req.socket.destroy();
      return;
    }
    if (fault === 'not-found') {
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('404 Not Found\n');
      return;
    }
    if (fault === 'html') {
      // What a misconfigured server sends for every path: its front page.
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      res.end('<!DOCTYPE html><html><head><title>Welcome</title></head><body><h1>It works!</h1></body></html>\n');
      return;
    }
    // The rest goes through whole, unencoded, so that a cut means a cut file.
    const headers = { ...req.headers };
    delete headers['accept-encoding'];
    const got = await upstream({ ...req, headers, url: req.url, method: req.method }).catch(() => null);
    if (!got) {
      res.destroy();
      return;
    }
    const out = { ...got.headers, ...extra };
    if (types.has(name)) {
      out['content-type'] = types.get(name);
    }
    delete out['content-length'];
    delete out.etag;
    delete out['last-modified'];
    let body = got.body;
    if (fault === 'cut') {
      body = body.subarray(0, body.length >> 1);
    }
    log.push({ name, status: got.status, bytes: body.length });
    if (fault === 'reset') {
      res.writeHead(got.status, { ...out, 'Content-Length': body.length });
      res.write(body.subarray(0, body.length >> 2));
      setTimeout(() => res.socket?.destroy(), 100);
      return;
    }
    res.writeHead(got.status, { ...out, 'Content-Length': body.length });
    if (req.method === 'HEAD') {
      res.end();
      return;
    }
    if (trickle && trickle.name === name) {
      for (let at = 0; at < body.length && !res.destroyed; at += trickle.bytes) {
        res.write(body.subarray(at, at + trickle.bytes));
        await sleep(trickle.everyMs);
      }
      res.end();
      return;
    }
    res.end(body);
  });
  server.on('connection', (s) => {
    sockets.add(s);
    s.on('close', () => sockets.delete(s));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    port: server.address().port,
    faults,
    types,
    headers: extra,
    log,
    killAfter: (ms) => {
      killAfterMs = ms;
    },
    trickle: (t) => {
      trickle = t;
    },
    stop: () =>
      new Promise((resolve) => {
        for (const s of sockets) s.destroy();
        server.close(() => resolve());
        setTimeout(resolve, 500);
      }),
  };
}
