// The page's software-drawn frames (the scripted mode's `screenshot`, drawn by the same
// renderer as the desktop's) equal the desktop's of the same moments, pixel for pixel within
// the blending's rounding (TOLERANCE).
import assert from 'node:assert/strict';
import { readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { runDesktopScript } from './desktop.mjs';
import { runPageScript, serveGame } from './game.mjs';
import { launchBrowser, tempDir, Teardown } from './harness.mjs';

const MOMENTS = ['start', 'menu', 'offered', 'moving'];
// In Bangla: the Bengali faces reach the page, and HarfBuzz shapes them there as on the desktop.
const BANGLA_MOMENTS = ['settings-bn', 'menu-bn', 'match-bn'];
// The same glyphs (FreeType, SDL_ttf and HarfBuzz of the same versions), shapes and places;
// what remains is rounding: SDL's blending on the desktop takes its x86 vector paths, whose
// arithmetic rounds a blended channel a level or two apart from the portable C code that
// WebAssembly runs. A shape's sprite is recovered from two such paintings (over black and over
// white) and blended once more, which can add a level: four levels of 255 in any channel, and
// nowhere more (a busy match has a few channels at four, of millions).
const TOLERANCE = 4;
const script = (dir) => `screenshot ${dir}/start.png
tap offlineButton
screenshot ${dir}/menu.png
tap TwoPlayersButton
dice 6
tap diceRollButton
wait 1
screenshot ${dir}/offered.png
tap redPlayer1Button
wait 0.2
screenshot ${dir}/moving.png
`;
const banglaScript = (dir) => `tap offlineButton
tap SettingsButton
tap languageButton
tap digitsButton
wait 0.2
screenshot ${dir}/settings-bn.png
back
wait 0.2
screenshot ${dir}/menu-bn.png
tap FourPlayersButton
dice 6
tap diceRollButton
wait 1
screenshot ${dir}/match-bn.png
`;

const teardown = new Teardown();
let browser, server;

before(async () => {
  server = await serveGame(teardown, {
    'scripts/frames.script': script('/tmp'),
    'scripts/bangla.script': banglaScript('/tmp'),
  });
  browser = await launchBrowser();
  teardown.add(() => browser.close());
});
after(() => teardown.run());

// Width, height and the RGBA pixels of a PNG, as the browser decodes it.
async function decode(page, bytes) {
  return page.evaluate(async (base64) => {
    const data = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const image = await createImageBitmap(new Blob([data], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(image.width, image.height);
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const pixels = context.getImageData(0, 0, image.width, image.height).data;
    let text = '';
    for (let i = 0; i < pixels.length; i += 0x8000) text += String.fromCharCode(...pixels.subarray(i, i + 0x8000));
    return { width: image.width, height: image.height, pixels: btoa(text) };
  }, Buffer.from(bytes).toString('base64'));
}

// Runs `make` in the page and on the desktop; each moment's frames agree within TOLERANCE.
async function compareFrames(name, make, moments) {
  const page = await browser.newPage();
  const desktop = await tempDir('ludo-frames-');
  teardown.add(desktop.remove);
  try {
    await runPageScript(page, server.url, `scripts/${name}.script`);
    const file = path.join(desktop.dir, `${name}.script`);
    await writeFile(file, make(desktop.dir));
    await runDesktopScript(file);
    for (const moment of moments) {
      const web = await page.evaluate((m) => Array.from(FS.readFile(`/tmp/${m}.png`)), moment);
      const own = await decode(page, web);
      const theirs = await decode(page, await readFile(path.join(desktop.dir, `${moment}.png`)));
      assert.ok(own.width >= 720 && own.height >= 1280, `${moment}: ${own.width}x${own.height}`);
      assert.equal(`${own.width}x${own.height}`, `${theirs.width}x${theirs.height}`, moment);
      const mine = Buffer.from(own.pixels, 'base64'), reference = Buffer.from(theirs.pixels, 'base64');
      let worst = 0;
      for (let i = 0; i < mine.length; ++i) worst = Math.max(worst, Math.abs(mine[i] - reference[i]));
      assert.ok(worst <= TOLERANCE, `${moment}: a channel differs by ${worst}`);
    }
    // Moments that differ from each other: the comparison sees what a frame shows.
    const first = await decode(page, await readFile(path.join(desktop.dir, `${moments[0]}.png`)));
    const second = await decode(page, await readFile(path.join(desktop.dir, `${moments[1]}.png`)));
    assert.notEqual(first.pixels, second.pixels);
  } finally {
    await page.close();
  }
}

test("the page's frames are the desktop's, pixel for pixel", () => compareFrames('frames', script, MOMENTS));

test("the page's frames in Bangla are the desktop's too", () => compareFrames('bangla', banglaScript, BANGLA_MOMENTS));
