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
const IDLE_WINDOW = process.env.LUDO_IDLE_WINDOW;
const LOADS = 5;
const ticks = 100;  // clock ticks a second in /proc (USER_HZ)
const row = (figure, value, unit, anchor, goal) =>
  console.log(`${figure.padEnd(58)} ${value.toFixed(3).padStart(10)} ${unit.padEnd(6)} ${anchor}   goal ${goal}`);

// CPU seconds used so far by the processes below `root` (Chromium's), by kind: the page's own
// ("renderer", where the game runs, its threads included) and the rest ("gpu-process", where
// the browser's GL runs, on the processor here: no GPU).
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
      const kind = (readFileSync(`/proc/${pid}/cmdline`, 'utf8').match(/--type=([a-z-]+)/) || [])[1];
      cpu.set(Number(pid), { kind: kind === 'renderer' ? 'page' : 'browser', seconds: (Number(fields[11]) + Number(fields[12])) / ticks });
    } catch {
      // ended meanwhile
    }
  }
  const total = { page: 0, browser: 0 };
  const walk = (pid) => {
    for (const child of children.get(pid) || []) {
      const c = cpu.get(child);
      if (c) total[c.kind] += c.seconds;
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

// CPU per frame in the page (every Chromium process) at a moment: idle, the page left to its
// animation frames for SECONDS of real time (30 frames a second); busy, SECONDS of frames run
// at once by the scripted mode, each drawn, as the desktop's script runs them.
async function pageFrameCpu(browser, url, moment, viewport) {
  const context = await browser.newContext(viewport);
  const page = await context.newPage();
  await openGame(page, url);
  for (const line of SETUP[moment]) await page.evaluate((l) => window.ludoCommand(l), line);
  await page.waitForTimeout(1000);
  const pixels = await page.evaluate(() => `${canvas.width}x${canvas.height}`);
  const start = treeCpu(process.pid);
  const began = Date.now();
  if (moment === 'idle') await page.waitForTimeout(SECONDS * 1000);
  else await page.evaluate((l) => window.ludoCommand(l), `wait ${SECONDS}`);
  const end = treeCpu(process.pid);
  const frames = moment === 'idle' ? ((Date.now() - began) / 1000) * 30 : SECONDS * 30;
  await context.close();
  return { ms: (1000 * (end.page - start.page)) / frames, gl: (1000 * (end.browser - start.browser)) / frames, pixels };
}

function cpuOf(command, args) {
  const out = spawnSync('/usr/bin/time', ['-f', '%U %S %e', command, ...args], { encoding: 'utf8' });
  if (out.status !== 0) throw new Error(`${command} failed: ${out.stderr}`);
  const [user, sys, wall] = out.stderr.trim().split('\n').pop().split(' ').map(Number);
  return { cpu: user + sys, wall };
}

// The same in the desktop's window (Xvfb, SDL's software renderer): idle, the game's window
// loop on the real clock (bench_sdl_idle_window game); busy, a script's frames on the
// virtual clock, all drawn, less the same script without them.
function desktopFrameCpu(moment, data) {
  if (moment === 'idle') {
    const { cpu, wall } = cpuOf(IDLE_WINDOW, ['game', String(SECONDS)]);
    return (1000 * cpu) / (wall * 30);
  }
  const run = (lines) => {
    const file = path.join(data, `${moment}.script`);
    writeFileSync(file, `${lines.join('\n')}\n`);
    return cpuOf(desktopExecutable(), ['--script', file, '--data-dir', path.join(data, `d-${Math.random()}`)]).cpu;
  };
  const base = run(SETUP[moment]);
  const total = run([...SETUP[moment], `wait ${SECONDS}`]);
  return (1000 * (total - base)) / (SECONDS * 30);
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
      row(`  and the browser's GL on the processor (no GPU here)`, web.gl, 'ms', '', '-');
    }
  }
} finally {
  await teardown.run();
}
