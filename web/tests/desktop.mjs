// The desktop build's scripted mode, for the browser tests to hold the page to: the program,
// a script's output, and a whole four-player match played against it to make a script.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
import readline from 'node:readline';

import { repoRoot, tempDir } from './harness.mjs';

export function desktopExecutable() {
  if (process.env.LUDO_EXE) return process.env.LUDO_EXE;
  for (const build of ['build-plain', 'build']) {
    const candidate = path.join(repoRoot, build, 'src', 'app', 'ludo');
    if (existsSync(candidate)) return candidate;
  }
  throw new Error('no desktop ludo built: run scripts/test-web.sh, or set LUDO_EXE');
}

// `ludo --headless --script FILE` in a fresh data directory: its output, exactly.
export async function runDesktopScript(file, flags = []) {
  const data = await tempDir('ludo-data-');
  try {
    const run = spawnSync(desktopExecutable(), ['--headless', '--script', file, '--data-dir', data.dir, ...flags],
      { encoding: 'utf8', timeout: 120_000, maxBuffer: 1 << 30 });
    if (run.status !== 0) throw new Error(`ludo exited with ${run.status}: ${run.stderr}`);
    return run.stdout;
  } finally {
    await data.remove();
  }
}

// A generator of die values that is the same on every run.
function seededDice(seed) {
  let state = seed >>> 0;
  return () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return 1 + Math.floor((state / 2 ** 32) * 6);
  };
}

const COLOURS = { RED: 'red', GREEN: 'green', YELLOW: 'yellow', BLUE: 'blue' };
// The select buttons keep their historic spellings.
const tokenButton = (colour, k) =>
  k === 3 ? `${colour}PLayer3Button` : k === 4 ? `${colour}Player4button` : `${colour}Player${k}Button`;

// Plays a four-player match to its end against the desktop's scripted mode (commands on its
// standard input, one answer line read back where a decision needs one): seeded dice, and
// each turn the first token that may move. Returns the commands as a script.
export async function playFourPlayerMatch(seed = 20, turnLimit = 3000) {
  const data = await tempDir('ludo-data-');
  const child = spawn(desktopExecutable(), ['--headless', '--script', '-', '--data-dir', data.dir],
    { stdio: ['pipe', 'pipe', 'pipe'] });
  const lines = readline.createInterface({ input: child.stdout });
  const waiting = [];
  lines.on('line', (line) => waiting.shift()?.(line));
  let errors = '';
  child.stderr.on('data', (d) => (errors += d));
  const ended = new Promise((resolve) => child.once('exit', resolve));
  const script = ['# A whole four-player match: seeded dice, the first token that may move each turn.'];
  const send = (command) => {
    script.push(command);
    child.stdin.write(`${command}\n`);
  };
  const ask = (command) =>
    Promise.race([
      new Promise((resolve) => {
        waiting.push(resolve);
        send(command);
      }),
      ended.then(() => {
        throw new Error(`ludo ended: ${errors}`);
      }),
    ]).then((line) => JSON.parse(line));
  try {
    const roll = seededDice(seed);
    send('tap offlineButton');
    send('tap FourPlayersButton');
    for (let turn = 0; turn < turnLimit; ++turn) {
      const state = await ask('state');
      if (state.scene !== 'Ludo') throw new Error(`the match left its scene for ${state.scene}`);
      if ((await ask('show MatchCompletedScreen')).active) {
        send('state');
        child.stdin.end();
        return `${script.join('\n')}\n`;
      }
      const colour = COLOURS[state.playerTurn];
      send(`dice ${roll()}`);
      send('tap diceRollButton');
      send('wait 1');
      for (let k = 1; k <= 4; ++k) {
        const token = await ask(`show ${tokenButton(colour, k)}`);
        if (token.active && token.interactable) {
          send(`tap ${tokenButton(colour, k)}`);
          send('wait 1.5');
          break;
        }
      }
    }
    throw new Error(`no end after ${turnLimit} turns`);
  } finally {
    child.stdin.end();
    child.kill();
    await data.remove();
  }
}
