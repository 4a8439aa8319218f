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
// The same glyphs (FreeType, SDL_ttf and HarfBuzz of the same versions), shapes and places;
// what remains is rounding: SDL's blending on the desktop takes its x86 vector paths, whose
// arithmetic rounds a blended channel a level or two apart from the portable C code that
// WebAssembly runs. Three levels of 255 in any channel, and nowhere more.
const TOLERANCE = 3;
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

const teardown = new Teardown();
let browser, server;

before(async () => {
  server = await serveGame(teardown, { 'scripts/frames.script': script('/tmp') });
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

test("the page's frames are the desktop's, pixel for pixel", async () => {
  const page = await browser.newPage();
  const desktop = await tempDir('ludo-frames-');
  teardown.add(desktop.remove);
  try {
    await runPageScript(page, server.url, 'scripts/frames.script');
    const file = path.join(desktop.dir, 'frames.script');
    await writeFile(file, script(desktop.dir));
    await runDesktopScript(file);
    for (const moment of MOMENTS) {
      const web = await page.evaluate((name) => Array.from(FS.readFile(`/tmp/${name}.png`)), moment);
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
    const start = await decode(page, await readFile(path.join(desktop.dir, 'start.png')));
    const menu = await decode(page, await readFile(path.join(desktop.dir, 'menu.png')));
    assert.notEqual(start.pixels, menu.pixels);
  } finally {
    await page.close();
  }
});
