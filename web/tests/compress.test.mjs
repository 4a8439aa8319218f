// The precompressed siblings the build writes for ludo-server to send.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { readFile, stat } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { brotliDecompressSync, gunzipSync } from 'node:zlib';

import { compressSite } from '../compress.mjs';
import { siteWith } from './harness.mjs';

test('each file that compresses gets a brotli and a gzip sibling holding its bytes, newer than it', async (t) => {
  const page = '<p>the page</p>\n'.repeat(200);
  const wasm = Buffer.alloc(64 * 1024, 7);
  const site = await siteWith({
    'index.html': page,
    'ludo.wasm': wasm,
    'fonts/DejaVuSans.ttf': 'glyphs '.repeat(500),
    'icons/icon-192.png': 'png bytes '.repeat(100),
    'tiny.js': 'x',
    '.hidden.js': 'not part of the site '.repeat(100),
  });
  t.after(site.remove);
  const { written, removed } = await compressSite(site.dir);
  assert.deepEqual(written.sort(), [
    'fonts/DejaVuSans.ttf.br', 'fonts/DejaVuSans.ttf.gz', 'index.html.br', 'index.html.gz', 'ludo.wasm.br', 'ludo.wasm.gz',
  ]);
  assert.deepEqual(removed, []);
  for (const [name, bytes] of [['index.html', Buffer.from(page)], ['ludo.wasm', wasm]]) {
    const file = path.join(site.dir, name);
    assert.deepEqual(brotliDecompressSync(await readFile(`${file}.br`)), bytes);
    assert.deepEqual(gunzipSync(await readFile(`${file}.gz`)), bytes);
    for (const suffix of ['.br', '.gz']) {
      assert.ok((await stat(file + suffix)).mtimeMs >= (await stat(file)).mtimeMs, `${name}${suffix} is newer`);
    }
  }
  assert.ok(!existsSync(path.join(site.dir, 'tiny.js.gz')), 'a sibling that saves nothing is not written');
  assert.ok(!existsSync(path.join(site.dir, 'icons/icon-192.png.gz')), 'PNG is compressed already');
});

test('siblings of files that are gone or no longer compress are removed', async (t) => {
  const site = await siteWith({
    'ludo.js': 'x',
    'ludo.js.br': 'an old build\'s',
    'gone.js.gz': 'its file is gone',
    'icon.png': 'png',
    'icon.png.br': 'never sent for a PNG',
  });
  t.after(site.remove);
  const { written, removed } = await compressSite(site.dir);
  assert.deepEqual(written, []);
  assert.deepEqual(removed.sort(), ['gone.js.gz', 'icon.png.br', 'ludo.js.br']);
  for (const name of removed) assert.ok(!existsSync(path.join(site.dir, name)), name);
});
