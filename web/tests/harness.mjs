// What the browser tests share: a ludo-server on a free loopback port serving a site with its
// own throwaway storage, a headless Chromium that emulates a phone, touch taps, and teardown.
//
// Settings (environment): LUDO_SERVER_EXE, the server to run (default: the first of
// build-plain/ and build/ that holds one); LUDO_CHROMIUM, the browser (default: chromium on PATH).
import { spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { existsSync } from 'node:fs';
import { cp, mkdtemp, rm, writeFile, mkdir } from 'node:fs/promises';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');

// The phone the tests play on: a 412x915 screen at 2.625 device pixels per CSS pixel, by touch.
export const PHONE = Object.freeze({
  viewport: { width: 412, height: 915 },
  screen: { width: 412, height: 915 },
  deviceScaleFactor: 2.625,
  isMobile: true,
  hasTouch: true,
});

export function serverExecutable() {
  if (process.env.LUDO_SERVER_EXE) return process.env.LUDO_SERVER_EXE;
  for (const build of ['build-plain', 'build']) {
    const candidate = path.join(repoRoot, build, 'src', 'server', 'ludo-server');
    if (existsSync(candidate)) return candidate;
  }
  throw new Error('no ludo-server built: run scripts/test-web.sh, or set LUDO_SERVER_EXE');
}

export function chromiumExecutable() {
  if (process.env.LUDO_CHROMIUM) return process.env.LUDO_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(dir, 'chromium');
    if (dir && existsSync(candidate)) return candidate;
  }
  throw new Error('no chromium on PATH: install it (scripts/packages-web.txt), or set LUDO_CHROMIUM');
}

// One GET on loopback; resolves with { status, headers, body } or rejects when nothing answers.
export function get(url, headers = {}) {
  return new Promise((resolve, reject) => {
    const req = http.get(url, { headers, agent: false }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    });
    req.on('error', reject);
    req.setTimeout(10_000, () => req.destroy(new Error(`GET ${url}: no answer in 10 s`)));
  });
}

// Waits until `condition` (async) holds, checking again after each failure, for at most `ms`.
export async function waitFor(condition, what, ms = 30_000) {
  const deadline = Date.now() + ms;
  let last;
  for (;;) {
    try {
      if (await condition()) return;
    } catch (error) {
      last = error;
    }
    if (Date.now() > deadline) throw new Error(`gave up waiting for ${what}${last ? `: ${last.message}` : ''}`);
    await new Promise((r) => setTimeout(r, 25));
  }
}

// A temporary folder, removed by the returned object's remove().
export async function tempDir(prefix = 'ludo-web-') {
  const dir = await mkdtemp(path.join(os.tmpdir(), prefix));
  return { dir, remove: () => rm(dir, { recursive: true, force: true }) };
}

// Writes `files` ({ "relative/name": string or Buffer }) into a new temporary folder.
export async function siteWith(files) {
  const site = await tempDir('ludo-site-');
  for (const [name, bytes] of Object.entries(files)) {
    await mkdir(path.dirname(path.join(site.dir, name)), { recursive: true });
    await writeFile(path.join(site.dir, name), bytes);
  }
  return site;
}

export async function copyOf(dir) {
  const copy = await tempDir('ludo-site-');
  await cp(dir, copy.dir, { recursive: true });
  return copy;
}

// A ludo-server serving `webRoot` (if given) on a free loopback port, with a storage of its own;
// it answers /health when this resolves. `url` ends with '/'. stop() ends it (SIGTERM) and removes
// its storage.
export async function startServer({ webRoot, args = [] } = {}) {
  const storage = await tempDir('ludo-storage-');
  const child = spawn(
    serverExecutable(),
    [
      '--port', '0', '--storage', path.join(storage.dir, 'ludo.db'),
      ...(webRoot ? ['--web-root', webRoot] : []),
      ...args,
    ],
    {
      env: { ...process.env, LUDO_TOKEN_KEY: randomBytes(32).toString('hex') },
      stdio: ['ignore', 'pipe', 'pipe'],
    },
  );
  const log = [];
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  const port = await new Promise((resolve, reject) => {
    const lines = readline.createInterface({ input: child.stdout });
    lines.on('line', (line) => {
      log.push(line);
      try {
        const entry = JSON.parse(line);
        if (entry.message === 'listening') resolve(entry.port);
      } catch {
        // not a log line of ours: kept in `log` all the same
      }
    });
    child.stderr.on('data', (d) => log.push(String(d)));
    exited.then(({ code, signal }) =>
      reject(new Error(`ludo-server exited (${code ?? signal}) before listening:\n${log.join('\n')}`)),
    );
  });
  const url = `http://127.0.0.1:${port}/`;
  await waitFor(async () => (await get(`${url}health`)).status === 200, 'the server to answer /health');
  let stopped = null;
  return {
    url,
    port,
    log,
    stop() {
      stopped ??= (async () => {
        if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
        const end = await exited;
        await storage.remove();
        return end;
      })();
      return stopped;
    },
  };
}

// Headless Chromium (Playwright adds --no-sandbox itself where it must).
export async function launchBrowser() {
  const { chromium } = await import('playwright-core');
  return chromium.launch({ executablePath: chromiumExecutable(), headless: true });
}

// A fresh profile (no cache, no service worker, no storage) on the test phone, and a page in it.
export async function openPhone(browser, options = {}) {
  const context = await browser.newContext({ ...PHONE, ...options });
  const page = await context.newPage();
  return { context, page };
}

// The same phone with a profile kept in `userDataDir`, as an installed app's: a fresh context is a
// private window, where nothing can be installed. close() ends this browser.
export async function launchPhoneProfile(userDataDir, options = {}) {
  const { chromium } = await import('playwright-core');
  const context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: chromiumExecutable(),
    headless: true,
    ...PHONE,
    ...options,
  });
  const page = context.pages()[0] ?? (await context.newPage());
  return { context, page, close: () => context.close() };
}

// A touch tap (touchstart and touchend, no mouse) at CSS pixels (x, y) of the page.
export async function tap(page, x, y) {
  await page.touchscreen.tap(x, y);
}

// Where a point of a canvas drawn at `logical` size (the game's 720x1280) lies on the page, with
// the drawing scaled to fit the element's box and centred in it (letterboxed).
export async function canvasPoint(page, selector, x, y, logical = { width: 720, height: 1280 }) {
  const box = await page.locator(selector).boundingBox();
  if (!box) throw new Error(`${selector} is not shown`);
  const scale = Math.min(box.width / logical.width, box.height / logical.height);
  return {
    x: box.x + (box.width - logical.width * scale) / 2 + x * scale,
    y: box.y + (box.height - logical.height * scale) / 2 + y * scale,
  };
}

// Taps the logical point (x, y) of the canvas `selector` by touch.
export async function tapCanvas(page, selector, x, y, logical) {
  const at = await canvasPoint(page, selector, x, y, logical);
  await tap(page, at.x, at.y);
}

// Ends what a test started, last first, whatever failed before; rethrows the first failure.
export class Teardown {
  #steps = [];
  add(step) {
    this.#steps.push(step);
    return step;
  }
  async run() {
    let first = null;
    while (this.#steps.length) {
      try {
        await this.#steps.pop()();
      } catch (error) {
        first ??= error;
      }
    }
    if (first) throw first;
  }
}
