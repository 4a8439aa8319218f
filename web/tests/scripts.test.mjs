// The page's scripted mode holds the browser build to the desktop's: every match script of
// the test suite, a whole four-player match and the embedded account service give the same
// output to the byte, passing over idle frames and running every one.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { desktopExecutable, playFourPlayerMatch, runDesktopScript } from './desktop.mjs';
import { openGame, runPageScript, serveGame } from './game.mjs';
import { launchBrowser, repoRoot, tempDir, Teardown } from './harness.mjs';

const matchScripts = path.join(repoRoot, 'tests', 'match', 'scripts');
const ownScripts = path.join(repoRoot, 'web', 'tests', 'scripts');
const teardown = new Teardown();
let browser, server;
const scripts = {};

before(async () => {
  for (const name of readdirSync(matchScripts).filter((n) => n.endsWith('.script')))
    scripts[name] = readFileSync(path.join(matchScripts, name), 'utf8');
  scripts['four_player_match.script'] = await playFourPlayerMatch();
  for (const name of readdirSync(ownScripts).filter((n) => n.endsWith('.script')))
    scripts[name] = readFileSync(path.join(ownScripts, name), 'utf8');
  const files = {};
  for (const [name, text] of Object.entries(scripts)) files[`scripts/${name}`] = text;
  server = await serveGame(teardown, files);
  browser = await launchBrowser();
  teardown.add(() => browser.close());
});
after(() => teardown.run());

async function desktopOutput(name, flags) {
  const dir = await tempDir('ludo-script-');
  try {
    const file = path.join(dir.dir, name);
    await writeFile(file, scripts[name]);
    return await runDesktopScript(file, flags);
  } finally {
    await dir.remove();
  }
}

for (const mode of [{ name: 'idle frames passed over', flags: [], query: '' },
                    { name: 'every frame run', flags: ['--every-frame'], query: '&every-frame' }]) {
  test(`every match script gives the desktop's output, ${mode.name}`, async () => {
    assert.ok(Object.keys(scripts).length >= 3);
    for (const name of Object.keys(scripts)) {
      const page = await browser.newPage();
      try {
        const web = await runPageScript(page, server.url, `scripts/${name}`, mode.query);
        const desktop = await desktopOutput(name, mode.flags);
        assert.ok(desktop.length > 0, `${name}: the desktop printed nothing`);
        assert.equal(`${web.join('\n')}\n`, desktop, `${name}: the page's output differs from the desktop's`);
      } finally {
        await page.close();
      }
    }
  });
}

test("a script's wrong line ends it with the line named, as on the desktop", async () => {
  const page = await browser.newPage();
  try {
    const extra = await serveGame(teardown, { 'scripts/wrong.script': 'tap offlineButton\ntap noSuchButton\n' });
    await page.goto(`${extra.url}?script=scripts/wrong.script`);
    await page.waitForFunction(() => document.title === 'error' || document.title === 'done');
    assert.equal(await page.title(), 'error');
    const output = await page.evaluate(() => window.ludoScriptOutput);
    assert.ok(output.some((l) => /^script line 2: .*noSuchButton/.test(l)), output.join('\n'));
    await page.goto(`${extra.url}?script=scripts/missing.script`);
    await page.waitForFunction(() => document.title === 'error' || document.title === 'done');
    assert.equal(await page.title(), 'error');
    assert.match((await page.evaluate(() => window.ludoScriptOutput)).join('\n'), /cannot fetch the script/);
  } finally {
    await page.close();
  }
});

// The page's standard library reads decimals its own way (libc++ 13 has no floating-point
// from_chars): what `wait` takes and refuses must be the desktop's, message and all.
test('wait reads and refuses the numbers the desktop does', async () => {
  const cases = ['1', '0', '.5', '1.', '0.25', '1e-1', '2E0', '86400', '', '+1', '0x10', '1e', 'abc', '-1', '1,5',
                 ' 1', 'inf', 'nan', '1e999', '86401'];
  const page = await browser.newPage();
  const data = await tempDir('ludo-wait-');
  try {
    await openGame(page, server.url);
    for (const value of cases) {
      const desktop = spawnSync(desktopExecutable(), ['--headless', '--script', '-', '--data-dir', data.dir],
        { input: `wait ${value}\n`, encoding: 'utf8' });
      const web = await page.evaluate((l) => window.ludoCommand(l), `wait ${value}`);
      const error = web.find((l) => l.startsWith('error: '));
      assert.equal(error ? error.slice('error: '.length) : '', desktop.stderr.trim(), `wait ${value}`);
      assert.equal(desktop.status, error ? 2 : 0, `wait ${value}`);
    }
  } finally {
    await page.close();
    await data.remove();
  }
});
