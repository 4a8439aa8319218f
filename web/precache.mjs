// Makes a built site installable and playable offline: copies the web app manifest, its icons
// and register-sw.js into it, then writes its sw.js from web/sw.js with the list of every file
// of the site and its SHA-256. Run it last, once every other file of the site is in place;
// precompressed siblings (.br, .gz) may come before or after, they are never listed.
//
//   node web/precache.mjs SITE_DIR
import { createHash } from 'node:crypto';
import { copyFile, mkdir, readdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const PWA_FILES = [
  'manifest.webmanifest',
  'register-sw.js',
  'icons/icon-192.png',
  'icons/icon-512.png',
  'icons/maskable-512.png',
];
const PRECACHE_LINE = /^const PRECACHE = .*;$/m;

function listed(relative) {
  const base = path.posix.basename(relative);
  return relative !== 'sw.js' && !base.startsWith('.') && !base.endsWith('.br') && !base.endsWith('.gz');
}

async function filesUnder(dir, prefix = '') {
  const out = [];
  for (const entry of await readdir(path.join(dir, prefix), { withFileTypes: true })) {
    const relative = prefix ? `${prefix}/${entry.name}` : entry.name;
    if (entry.isDirectory()) out.push(...(await filesUnder(dir, relative)));
    else if (entry.isFile() && listed(relative)) out.push(relative);
  }
  return out;
}

// The files the service worker keeps, in a stable order, each with the SHA-256 of its bytes;
// the site's root ("./") is its index.html. The version names the whole list.
export async function precacheList(siteDir) {
  const files = [];
  for (const relative of (await filesUnder(siteDir)).sort()) {
    const sha256 = createHash('sha256').update(await readFile(path.join(siteDir, relative))).digest('hex');
    files.push({ url: relative, sha256 });
    if (relative === 'index.html') files.push({ url: './', sha256 });
  }
  const version = createHash('sha256')
    .update(files.map((f) => `${f.url} ${f.sha256}\n`).join(''))
    .digest('hex')
    .slice(0, 16);
  return { version, files };
}

export async function makeInstallable(siteDir) {
  for (const relative of PWA_FILES) {
    await mkdir(path.dirname(path.join(siteDir, relative)), { recursive: true });
    await copyFile(path.join(here, relative), path.join(siteDir, relative));
  }
  const template = await readFile(path.join(here, 'sw.js'), 'utf8');
  if (!PRECACHE_LINE.test(template)) throw new Error('web/sw.js has no "const PRECACHE = ...;" line');
  const list = await precacheList(siteDir);
  const worker = template.replace(PRECACHE_LINE, () => `const PRECACHE = ${JSON.stringify(list)};`);
  await writeFile(path.join(siteDir, 'sw.js'), worker);
  return list;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const siteDir = process.argv[2];
  if (!siteDir || process.argv.length > 3) {
    console.error('usage: node web/precache.mjs SITE_DIR');
    process.exit(2);
  }
  try {
    const list = await makeInstallable(siteDir);
    const worker = path.join(siteDir, 'sw.js');
    console.log(`precache: ${list.files.length} files, version ${list.version}, in ${worker}`);
  } catch (error) {
    console.error(`precache: ${error.message}`);
    process.exit(1);
  }
}
