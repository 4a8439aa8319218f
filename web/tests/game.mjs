// The game's page as the browser tests use it: the built site served by ludo-server, the
// scripted mode in the page, and taps by touch on the objects that `show` places.
import { existsSync } from 'node:fs';
import { writeFile, mkdir } from 'node:fs/promises';
import path from 'node:path';

import { copyOf, repoRoot, startServer, tapCanvas, waitFor } from './harness.mjs';

export function siteDir() {
  const dir = process.env.LUDO_WEB_SITE || path.join(repoRoot, 'build-web', 'site');
  if (!existsSync(path.join(dir, 'index.html'))) throw new Error(`no game built in ${dir}: run scripts/build-web.sh`);
  return dir;
}

// A copy of the built site with `extra` files ({ name: text }) beside it, served on loopback.
export async function serveGame(teardown, extra = {}) {
  const site = await copyOf(siteDir());
  teardown.add(site.remove);
  for (const [name, text] of Object.entries(extra)) {
    await mkdir(path.dirname(path.join(site.dir, name)), { recursive: true });
    await writeFile(path.join(site.dir, name), text);
  }
  const server = await startServer({ webRoot: site.dir });
  teardown.add(() => server.stop());
  return server;
}

// Opens the page with ?script=NAME and returns its output lines once the title says done.
export async function runPageScript(page, url, name, query = '') {
  await page.goto(`${url}?script=${encodeURIComponent(name)}${query}`);
  await page.waitForFunction(() => document.title === 'done' || document.title === 'error', null, {
    timeout: 120_000,
  });
  const output = await page.evaluate(() => window.ludoScriptOutput);
  if ((await page.title()) !== 'done') throw new Error(`the page's script failed:\n${output.join('\n')}`);
  return output;
}

export async function openGame(page, url) {
  await page.goto(url);
  await page.waitForFunction(() => window.ludoFirstFrameAt !== undefined, null, { timeout: 30_000 });
}

// One command of the scripted mode against the live game; a wrong one throws.
export async function command(page, line) {
  const reply = await page.evaluate((l) => window.ludoCommand(l), line);
  const error = reply.find((l) => l.startsWith('error: '));
  if (error) throw new Error(`${line}: ${error}`);
  return reply;
}

export async function show(page, name) {
  return JSON.parse((await command(page, `show ${name}`))[0]);
}

export async function state(page) {
  return JSON.parse((await command(page, 'state'))[0]);
}

// Whether an object of that name is in the live scene and shown.
export async function shown(page, name) {
  const reply = await page.evaluate((l) => window.ludoCommand(l), `show ${name}`);
  if (reply[0]?.startsWith('error: ')) return false;
  const o = JSON.parse(reply[0]);
  return o.active && o.visible;
}

// A person's tap on the object: a touch at its place on the screen, once it is shown.
export async function touch(page, name) {
  await waitFor(() => shown(page, name), `${name} to be shown`);
  const { position } = await show(page, name);
  await tapCanvas(page, '#canvas', position.x, position.y);
}

// Once everything the game made durable is in IndexedDB (the page does not wait for that
// before it lets itself be reloaded; a person's reload comes later than a test's).
export async function settled(page) {
  await waitFor(() => page.evaluate(() => !_ludo_web_sync_busy()), 'the data to be kept');
}
