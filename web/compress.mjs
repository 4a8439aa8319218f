// Writes the precompressed siblings that ludo-server --web-root sends where a client takes them:
// NAME.br (brotli, best) and NAME.gz (gzip -9) beside each file of a site whose kind compresses
// (code, pages, data, fonts, sounds; not PNG), when that makes it smaller. Siblings of files that
// are gone, or no longer compress, are removed. Run it after every file of the site is written.
//
//   node web/compress.mjs SITE_DIR
import { readdir, readFile, rm, stat, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

const COMPRESSIBLE = new Set([
  '.html', '.js', '.mjs', '.wasm', '.data', '.json', '.webmanifest', '.css', '.svg', '.txt', '.script',
  '.map', '.wav', '.ttf', '.otf', '.ico',
]);
const SIBLINGS = ['.br', '.gz'];

async function filesUnder(dir, prefix = '') {
  const out = [];
  for (const entry of await readdir(path.join(dir, prefix), { withFileTypes: true })) {
    const relative = prefix ? `${prefix}/${entry.name}` : entry.name;
    if (entry.isDirectory()) out.push(...(await filesUnder(dir, relative)));
    else if (entry.isFile() && !entry.name.startsWith('.')) out.push(relative);
  }
  return out;
}

function packed(bytes, suffix) {
  if (suffix === '.gz') return gzipSync(bytes, { level: 9 });
  return brotliCompressSync(bytes, {
    params: {
      [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY,
      [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
    },
  });
}

// { written: [names], removed: [names] }
export async function compressSite(siteDir) {
  const files = await filesUnder(siteDir);
  const present = new Set(files);
  const written = [];
  const removed = [];
  for (const relative of files) {
    const suffix = SIBLINGS.find((s) => relative.endsWith(s));
    if (suffix) {
      const original = relative.slice(0, -suffix.length);
      if (!present.has(original) || !COMPRESSIBLE.has(path.extname(original).toLowerCase())) {
        await rm(path.join(siteDir, relative));
        removed.push(relative);
      }
      continue;
    }
    if (!COMPRESSIBLE.has(path.extname(relative).toLowerCase())) continue;
    const bytes = await readFile(path.join(siteDir, relative));
    for (const s of SIBLINGS) {
      const sibling = path.join(siteDir, relative + s);
      const out = packed(bytes, s);
      if (out.length < bytes.length) {
        await writeFile(sibling, out);
        written.push(relative + s);
      } else if (present.has(relative + s)) {
        await rm(sibling);
        removed.push(relative + s);
      }
    }
  }
  // The server sends a sibling only when it is at least as new as its original; written after
  // it, each is, unless the clock moved back meanwhile.
  for (const name of written) {
    const original = await stat(path.join(siteDir, name.slice(0, -3)));
    const sibling = await stat(path.join(siteDir, name));
    if (sibling.mtimeMs < original.mtimeMs) throw new Error(`${name} is older than its original`);
  }
  return { written, removed };
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const siteDir = process.argv[2];
  if (!siteDir || process.argv.length > 3) {
    console.error('usage: node web/compress.mjs SITE_DIR');
    process.exit(2);
  }
  try {
    const { written, removed } = await compressSite(siteDir);
    console.log(`compress: ${written.length} siblings written, ${removed.length} stale ones removed`);
  } catch (error) {
    console.error(`compress: ${error.message}`);
    process.exit(1);
  }
}
