// SPDX-License-Identifier: MIT
// What the web tests and benchmarks share to reach the page: playwright-core
// from tests/web/node_modules, the system's Chromium (never a browser of
// Playwright's own), and the app folder served on the loopback address by
// scripts/serve.mjs, in this process so that no server outlives its user.
import { accessSync, constants, existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startServer } from '../../../scripts/serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const webTestsDir = path.resolve(here, '..');
export const repoRoot = path.resolve(here, '../../..');

export async function loadPlaywright() {
  const entry = path.join(webTestsDir, 'node_modules', 'playwright-core', 'index.mjs');
  if (!existsSync(entry)) {
    throw new Error(
      `playwright-core is not installed in ${webTestsDir}/node_modules; scripts/setup.sh --web installs it (npm ci in tests/web)`,
    );
  }
  return import(entry);
}

function executable(file) {
  try {
    accessSync(file, constants.X_OK);
    return true;
  } catch {
    return false;
  }
}

// $TELA_CHROMIUM, else chromium on PATH, else /usr/bin/chromium.
export function findChromium() {
  const fromEnv = process.env.TELA_CHROMIUM;
  if (fromEnv) {
    if (!executable(fromEnv)) {
      throw new Error(`TELA_CHROMIUM=${fromEnv} is not an executable file`);
    }
    return fromEnv;
  }
  for (const dir of (process.env.PATH ?? '').split(path.delimiter)) {
    if (!dir) {
      continue;
    }
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      if (executable(candidate)) {
        return candidate;
      }
    }
  }
  if (executable('/usr/bin/chromium')) {
    return '/usr/bin/chromium';
  }
  throw new Error(
    'no Chromium found (not on PATH, not /usr/bin/chromium); scripts/setup.sh --web installs it, or set TELA_CHROMIUM',
  );
}

// Headless, with everything that would reach out of the machine or do work
// of its own in the background turned off. Playwright adds --no-sandbox
// itself where it runs as root.
export const chromiumArgs = [
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
];

export async function launchChromium(extraArgs = []) {
  const { chromium } = await loadPlaywright();
  return chromium.launch({ executablePath: findChromium(), args: [...chromiumArgs, ...extraArgs] });
}

export async function serveFolder(folder, options) {
  return startServer(folder, options);
}

// Runs `cleanup` once, whether the script ends normally, by an exception, or
// on SIGINT/SIGTERM (then with status 130/143 after it), so the browser and
// the server never outlive the script.
export function cleanupOnExit(cleanup) {
  let done = null;
  const once = () => {
    done ??= Promise.resolve()
      .then(cleanup)
      .catch((error) => {
        process.stderr.write(`cleanup failed: ${error.message}\n`);
      });
    return done;
  };
  for (const [signal, status] of [
    ['SIGINT', 130],
    ['SIGTERM', 143],
  ]) {
    process.once(signal, () => {
      process.stderr.write(`${signal}: stopping the browser and the server\n`);
      once().finally(() => process.exit(status));
    });
  }
  return once;
}
