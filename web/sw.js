// The game's service worker: it keeps every file of one build of the site, so the game starts
// with no network after the first visit, and serves them from there before asking the network.
// The API's requests always go to the network. A new build has a new file list, so browsers
// fetch this worker anew, which keeps the new build's files (reusing the unchanged ones) and
// then takes over; the old build's files are dropped.

// The build replaces the next line with the site's files and their SHA-256 (web/precache.mjs).
const PRECACHE = { version: 'unbuilt', files: [] };

const CACHE_PREFIX = 'ludo-site-';
const CACHE_NAME = CACHE_PREFIX + PRECACHE.version;

function isApiPath(pathname) {
  return pathname === '/health' || pathname === '/v1' || pathname.startsWith('/v1/');
}

async function sha256Hex(response) {
  const digest = await crypto.subtle.digest('SHA-256', await response.arrayBuffer());
  return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
}

// The same bytes kept by an earlier build, so that an update fetches only what changed.
async function keptEarlier(url, sha256) {
  for (const name of await caches.keys()) {
    if (!name.startsWith(CACHE_PREFIX) || name === CACHE_NAME) continue;
    const response = await (await caches.open(name)).match(url);
    if (response && (await sha256Hex(response.clone())) === sha256) return response;
  }
  return null;
}

// Exactly the bytes the list names: a server that already has a newer build (or a broken
// answer) fails the install, and the browser tries again later, never keeping a mix of builds.
async function fetchExactly(url, sha256) {
  const response = await fetch(new Request(url, { cache: 'no-cache' }));
  if (!response.ok) throw new Error(`${url}: ${response.status}`);
  const got = await sha256Hex(response.clone());
  if (got !== sha256) throw new Error(`${url}: its content is not the build's (sha256 ${got})`);
  return response;
}

async function keep(cache, file) {
  const url = new URL(file.url, self.registration.scope).href;
  const kept = await cache.match(url);
  if (kept && (await sha256Hex(kept.clone())) === file.sha256) return;  // an earlier try got it
  await cache.put(url, (await keptEarlier(url, file.sha256)) || (await fetchExactly(url, file.sha256)));
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE_NAME);
    await Promise.all(PRECACHE.files.map((file) => keep(cache, file)));
    // The game keeps its state in IndexedDB, so a page open on the old build loses nothing
    // when this worker takes over; it loads the new build on its next start.
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(CACHE_PREFIX) && name !== CACHE_NAME) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

async function cachedFirst(request) {
  const cache = await caches.open(CACHE_NAME);
  // A page opened with a query (?script=NAME) is still the one page; the files are matched
  // exactly. Vary does not matter: what is kept is what this build's list names.
  const ignoreSearch = request.mode === 'navigate';
  const kept = await cache.match(request, { ignoreSearch, ignoreVary: true });
  return kept || fetch(request);
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin || isApiPath(url.pathname)) return;
  event.respondWith(cachedFirst(request));
});
