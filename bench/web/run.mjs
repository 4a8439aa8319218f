// The game in the browser beside the desktop build, in one run (bench/web/run.sh starts it):
// download size (gzip), navigation to the first frame on loopback, and CPU per frame of an
// idle and a busy moment, in the page (every Chromium process) and in the desktop's window.
import { spawnSync } from 'node:child_process';
import { readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { SETUP } from './moments.mjs';
import { desktopExecutable } from '../../web/tests/desktop.mjs';
import { openGame, serveGame, siteDir } from '../../web/tests/game.mjs';
import { launchBrowser, PHONE, tempDir, Teardown } from '../../web/tests/harness.mjs';

const SECONDS = Number(process.env.WEB_BENCH_SECONDS || 10);
const LOADS = 5;
const ticks = 100;  // clock ticks a second in /proc (USER_HZ)
const row = (figure, value, unit, anchor, goal) =>
  console.log(`${figure.padEnd(58)} ${value.toFixed(3).padStart(10)} ${unit.padEnd(6)} ${anchor}   goal ${goal}`);

// CPU seconds used so far by every process below `root` (Chromium's browser, renderer, GPU).
function treeCpu(root) {
  const children = new Map();
  const cpu = new Map();
  for (const pid of readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const parent = Number(fields[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(pid));
      cpu.set(Number(pid), (Number(fields[11]) + Number(fields[12])) / ticks);
    } catch {
      // ended meanwhile
    }
  }
  let total = 0;
  const walk = (pid) => {
    for (const child of children.get(pid) || []) {
      total += cpu.get(child) || 0;
      walk(child);
    }
  };
  walk(root);
  return total;
}

function downloadSize() {
  const site = siteDir();
  let bytes = 0;
  for (const name of readdirSync(site))
    if (/^ludo\..*\.(js|wasm|data)\.gz$/.test(name)) bytes += statSync(path.join(site, name)).size;
  bytes += statSync(path.join(site, 'index.html.gz')).size;
  return bytes / 1e6;
}

async function firstFrames(browser, url) {
  const times = [];
  for (let i = 0; i < LOADS; ++i) {
    const context = await browser.newContext(PHONE);
    const page = await context.newPage();
    await openGame(page, url);
    times.push(await page.evaluate(() => window.ludoFirstFrameAt));
    await context.close();
  }
  return times.sort((a, b) => a - b)[Math.floor(times.length / 2)];
}

// CPU per frame of the page held at a moment for SECONDS, every frame of 1/30 s counted.
async function pageFrameCpu(browser, url, moment, viewport) {
  const context = await browser.newContext(viewport);
  const page = await context.newPage();
  await openGame(page, url);
  for (const line of SETUP[moment]) await page.evaluate((l) => window.ludoCommand(l), line);
  await page.waitForTimeout(1000);
  const pixels = await page.evaluate(() => `${canvas.width}x${canvas.height}`);
  const start = treeCpu(process.pid);
  const frames0 = await page.evaluate(() => performance.now());
  await page.waitForTimeout(SECONDS * 1000);
  const used = treeCpu(process.pid) - start;
  const elapsed = (await page.evaluate(() => performance.now()) - frames0) / 1000;
  await context.close();
  return { ms: (1000 * used) / (elapsed * 30), pixels };
}

// CPU per frame of the desktop's window at the same moment: the script's frames run on the
// virtual clock and are all drawn; the setup alone is measured apart and taken away.
function desktopFrameCpu(moment, data) {
  const run = (lines) => {
    const file = path.join(data, `${moment}.script`);
    writeFileSync(file, `${lines.join('\n')}\n`);
    const out = spawnSync('/usr/bin/time', ['-f', '%U %S', desktopExecutable(), '--script', file, '--data-dir',
      path.join(data, `d-${Math.random()}`)], { encoding: 'utf8' });
    const [user, sys] = out.stderr.trim().split('\n').pop().split(' ').map(Number);
    return user + sys;
  };
  const base = run(SETUP[moment]);
  const frames = SECONDS * 30;
  const total = run([...SETUP[moment], `wait ${SECONDS}`]);
  return (1000 * (total - base)) / frames;
}

const teardown = new Teardown();
try {
  const server = await serveGame(teardown);
  const browser = await launchBrowser();
  teardown.add(() => browser.close());
  const data = await tempDir('ludo-bench-');
  teardown.add(data.remove);
  console.log(`web benchmark: ${os.cpus().length} cores, ${SECONDS} s a moment`);
  row('download: wasm + js + data + page, gzip', downloadSize(), 'MB', '', '<= 3 MB');
  row('navigation to the first frame, loopback, median of 5', await firstFrames(browser, server.url), 'ms', '',
    '<= 1500 ms');
  const desktopWindow = { viewport: { width: 405, height: 720 }, deviceScaleFactor: 1 };
  for (const moment of ['idle', 'busy']) {
    const desktop = desktopFrameCpu(moment, data.dir);
    for (const [label, viewport] of [['phone 412x915 at 2.625', PHONE], ["desktop window's 405x720", desktopWindow]]) {
      const web = await pageFrameCpu(browser, server.url, moment, viewport);
      row(`${moment} frame CPU, page on a ${label} (${web.pixels})`, web.ms, 'ms',
        `desktop window 405x720 ${desktop.toFixed(3)} ms, ratio ${(web.ms / desktop).toFixed(2)}`,
        moment === 'busy' ? '<= 2x desktop' : '-');
    }
  }
} finally {
  await teardown.run();
}
