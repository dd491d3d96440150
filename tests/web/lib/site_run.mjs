// SPDX-License-Identifier: MIT
// What the tests of the built site as a host serves it share (load_test.mjs,
// deploy_test.mjs): the site folder named on the command line, their report
// as lines of "ok" and "FAIL", and what they start to serve it: Chromium,
// servers of the site or of copies of it, the fault-injecting server in
// front of one, folders for copies. Whatever the run started is stopped or
// removed however the script ends.
import { execFileSync } from 'node:child_process';
import { cp, mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { cleanupOnExit, launchChromium, repoRoot, serveFolder } from './browser.mjs';
import { faultyServer } from './faulty.mjs';

// What expect() throws: a check's own finding, reported by its message alone.
class Unmet extends Error {}

export function expect(condition, message) {
  if (!condition) {
    throw new Unmet(typeof message === 'function' ? message() : message);
  }
}

// Finishes a copy of the site again, as the build does (app/web/site.mjs:
// its version, the service worker's list, the compressed copies).
export function finishSite(folder) {
  execFileSync(process.execPath, [path.join(repoRoot, 'app/web/site.mjs'), folder, path.join(repoRoot, 'app/web')]);
}

// The version the site's page says it is of.
export async function siteVersion(folder) {
  const page = await readFile(path.join(folder, 'tela.html'), 'utf8');
  const m = /data-tela-version="([0-9a-f]+)"/.exec(page);
  if (!m) throw new Error(`${folder}/tela.html says no data-tela-version`);
  return m[1];
}

// A run named `name` ("web.load") of the script `script`, which takes the
// site folder as its one argument; without it, says how to call it and exits.
export function siteRun(name, script) {
  const [siteArg] = process.argv.slice(2);
  if (!siteArg) {
    process.stderr.write(`usage: node tests/web/${script} <site folder>\n`);
    process.exit(2);
  }
  const say = (line) => process.stdout.write(`${name}: ${line}\n`);
  let failures = 0;
  let browser = null;
  const servers = [];
  const temps = [];
  const cleanup = cleanupOnExit(async () => {
    await browser?.close().catch(() => {});
    // The fault-injecting servers before the servers they stand in front of.
    for (const s of servers.reverse()) await s.stop().catch(() => {});
    for (const t of temps) await rm(t, { recursive: true, force: true });
  });
  // A server stopped once, by its user or at the end.
  const kept = (server) => {
    let stopped = null;
    const stop = server.stop;
    const once = { ...server, stop: () => (stopped ??= stop()) };
    servers.push(once);
    return once;
  };
  const site = path.resolve(siteArg);
  const temp = async (prefix) => {
    const folder = await mkdtemp(path.join(tmpdir(), prefix));
    temps.push(folder);
    return folder;
  };
  return {
    site,
    say,
    // Runs one check: `fn` returns what it saw, or throws what differed.
    async check(what, fn) {
      try {
        const detail = await fn();
        say(`ok - ${what}${detail ? `: ${detail}` : ''}`);
      } catch (error) {
        ++failures;
        say(`FAIL - ${what}: ${error instanceof Unmet ? error.message : (error.stack ?? error)}`);
      }
    },
    async chromium() {
      browser ??= await launchChromium();
      return browser;
    },
    // Serves `folder` as scripts/serve.mjs does; `log` takes each request.
    async serve(folder, options) {
      return kept(await serveFolder(folder, options));
    },
    // The fault-injecting server, in front of `upstream`.
    async faulty(upstream) {
      return kept(await faultyServer(upstream.port));
    },
    // An empty folder of its own, removed at the end.
    temp,
    // A copy of the site, in a folder removed at the end.
    async copySite(prefix) {
      const folder = await temp(prefix);
      await cp(site, folder, { recursive: true });
      return folder;
    },
    // What stopped the run short of its checks.
    failed(error) {
      ++failures;
      say(`FAIL - the run itself: ${error.stack ?? error}`);
    },
    // Stops what the run started, says how it went, and exits with its status.
    async end() {
      await cleanup();
      say(failures === 0 ? 'all passed' : `${failures} failed`);
      process.exit(failures === 0 ? 0 : 1);
    },
  };
}
