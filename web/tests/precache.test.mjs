// The service worker's file list as the build writes it, and the web app manifest with its icons.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';

import { makeInstallable, precacheList } from '../precache.mjs';
import { repoRoot, siteWith } from './harness.mjs';

const sha256 = (text) => createHash('sha256').update(text).digest('hex');

test('the list names every file of the site with its hash, and no compressed sibling, hidden file or worker', async (t) => {
  const site = await siteWith({
    'index.html': '<p>page</p>',
    'ludo.js': 'js',
    'ludo.js.br': 'compressed',
    'ludo.js.gz': 'compressed',
    'ludo.wasm': Buffer.from([0, 97, 115, 109]),
    'sw.js': 'an old worker',
    '.hidden': 'x',
    'icons/icon-192.png': 'png',
  });
  t.after(site.remove);
  const list = await precacheList(site.dir);
  assert.deepEqual(list.files, [
    { url: 'icons/icon-192.png', sha256: sha256('png') },
    { url: 'index.html', sha256: sha256('<p>page</p>') },
    { url: './', sha256: sha256('<p>page</p>') },
    { url: 'ludo.js', sha256: sha256('js') },
    { url: 'ludo.wasm', sha256: sha256(Buffer.from([0, 97, 115, 109])) },
  ]);
  assert.match(list.version, /^[0-9a-f]{16}$/);
});

test('the version changes with any file and only then', async (t) => {
  const site = await siteWith({ 'index.html': 'a', 'ludo.wasm': 'b' });
  t.after(site.remove);
  const first = (await precacheList(site.dir)).version;
  assert.equal((await precacheList(site.dir)).version, first);
  await writeFile(path.join(site.dir, 'ludo.wasm.gz'), 'a new sibling is no new build');
  assert.equal((await precacheList(site.dir)).version, first);
  await writeFile(path.join(site.dir, 'ludo.wasm'), 'B');
  const second = (await precacheList(site.dir)).version;
  assert.notEqual(second, first);
  await writeFile(path.join(site.dir, 'extra.data'), 'c');
  assert.notEqual((await precacheList(site.dir)).version, second);
});

test('making a site installable copies the manifest and icons and writes the worker with its list', async (t) => {
  const site = await siteWith({ 'index.html': 'page', 'ludo.js': 'js' });
  t.after(site.remove);
  const list = await makeInstallable(site.dir);
  const copied = ['manifest.webmanifest', 'register-sw.js', 'icons/icon-192.png', 'icons/icon-512.png', 'icons/maskable-512.png'];
  for (const name of copied) {
    const original = await readFile(path.join(repoRoot, 'web', name));
    assert.deepEqual(await readFile(path.join(site.dir, name)), original, name);
    assert.ok(list.files.some((f) => f.url === name), `${name} is kept for offline play`);
  }
  const worker = await readFile(path.join(site.dir, 'sw.js'), 'utf8');
  const template = await readFile(path.join(repoRoot, 'web', 'sw.js'), 'utf8');
  assert.ok(worker.includes(`const PRECACHE = ${JSON.stringify(list)};`));
  assert.equal(worker.replace(/^const PRECACHE = .*;$/m, ''), template.replace(/^const PRECACHE = .*;$/m, ''),
    'nothing else of the worker changes');
  assert.ok(!list.files.some((f) => f.url === 'sw.js'));

  // Run again over its own output (a rebuild into the same folder): the same list.
  assert.deepEqual(await makeInstallable(site.dir), list);
});

function pngSize(bytes) {
  assert.equal(bytes.subarray(1, 4).toString('latin1'), 'PNG');
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

test('the manifest makes a portrait, standalone app whose icons are there at their sizes', async () => {
  const manifest = JSON.parse(await readFile(path.join(repoRoot, 'web', 'manifest.webmanifest'), 'utf8'));
  assert.equal(manifest.name, 'Ludo');
  assert.equal(manifest.short_name, 'Ludo');
  assert.equal(manifest.display, 'standalone');
  assert.equal(manifest.orientation, 'portrait');
  assert.equal(manifest.start_url, './');
  // The game's background colour (scenes/palette.h), so the splash and the bars match the game.
  assert.equal(manifest.background_color, '#182038');
  assert.equal(manifest.theme_color, '#182038');
  const purposes = new Set();
  for (const icon of manifest.icons) {
    const [width, height] = icon.sizes.split('x').map(Number);
    const size = pngSize(await readFile(path.join(repoRoot, 'web', icon.src)));
    assert.deepEqual(size, { width, height }, icon.src);
    assert.equal(icon.type, 'image/png');
    purposes.add(`${icon.purpose} ${icon.sizes}`);
  }
  for (const wanted of ['any 192x192', 'any 512x512', 'maskable 512x512']) assert.ok(purposes.has(wanted), wanted);
});
