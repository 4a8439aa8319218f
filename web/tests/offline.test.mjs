// ludo-server serving a site to a phone-emulating Chromium: cross-origin isolation, compression,
// installability, the service worker's offline start and its update, and touch input. The site
// is a stand-in page (fixture/) made installable as the build makes the game's.
import assert from 'node:assert/strict';
import { readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { compressSite } from '../compress.mjs';
import { makeInstallable } from '../precache.mjs';
import {
  copyOf,
  get,
  launchBrowser,
  launchPhoneProfile,
  openPhone,
  startServer,
  tapCanvas,
  tempDir,
  Teardown,
  waitFor,
} from './harness.mjs';

const fixture = path.join(path.dirname(fileURLToPath(import.meta.url)), 'fixture');
let browser;

before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

// The stand-in game as a build leaves it, with a file that only the service worker asks for.
async function fixtureSite(teardown) {
  const site = await copyOf(fixture);
  teardown.add(site.remove);
  await writeFile(path.join(site.dir, 'levels.data'), 'data that the page itself never asks for');
  const list = await makeInstallable(site.dir);
  await compressSite(site.dir);
  return { dir: site.dir, list };
}

async function startedSite(teardown) {
  const site = await fixtureSite(teardown);
  const server = await startServer({ webRoot: site.dir });
  teardown.add(() => server.stop());
  const phone = await openPhone(browser);
  teardown.add(() => phone.context.close());
  return { site, server, ...phone };
}

const controlled = (page) => page.waitForFunction(() => navigator.serviceWorker.controller !== null);
const requestsFor = (server, target) =>
  server.log.filter((line) => line.includes(`"path":"${target}"`) && line.includes('"method":"GET"')).length;

test('the page is cross-origin isolated, compressed, and starts from its cache with the server gone', { timeout: 120_000 }, async () => {
  const teardown = new Teardown();
  try {
    const { server, context, page } = await startedSite(teardown);
    await page.goto(server.url);
    assert.equal(await page.evaluate(() => crossOriginIsolated), true);
    assert.deepEqual(await page.evaluate(() => window.fixtureThread), { isolated: true, value: 42 });
    assert.equal(await page.evaluate(() => window.fixtureBuild), 'first');
    const sizes = await page.evaluate(() => {
      const entry = performance.getEntriesByType('resource').find((e) => e.name.endsWith('/app.js'));
      return { encoded: entry.encodedBodySize, decoded: entry.decodedBodySize };
    });
    assert.ok(sizes.encoded > 0 && sizes.encoded < sizes.decoded, `app.js came compressed: ${JSON.stringify(sizes)}`);

    await controlled(page);

    await server.stop();
    await assert.rejects(get(`${server.url}health`), 'the server is really gone');
    const fromWorker = [];
    page.on('response', (r) => fromWorker.push([new URL(r.url()).pathname, r.fromServiceWorker()]));
    await page.reload();
    assert.equal(await page.evaluate(() => window.fixtureBuild), 'first');
    assert.equal(await page.evaluate(() => crossOriginIsolated), true, 'the kept answers carry the isolation headers');
    assert.deepEqual(await page.evaluate(() => window.fixtureThread), { isolated: true, value: 42 });
    const kept = fromWorker.filter(([p]) => ['/', '/app.js', '/worker.js'].includes(p));
    assert.deepEqual(kept, [['/', true], ['/app.js', true], ['/worker.js', true]]);

    // Opened anew, as from the home screen, with a query the page reads.
    const again = await context.newPage();
    await again.goto(`${server.url}?script=match.script`);
    assert.equal(await again.evaluate(() => window.fixtureBuild), 'first');
    assert.equal(
      await again.evaluate(() => fetch('/health').then(() => 'answered', () => 'failed')),
      'failed',
      'the API is never answered from the cache',
    );
  } finally {
    await teardown.run();
  }
});

test('the page can be installed: its manifest, icons and worker are what a browser asks for', { timeout: 120_000 }, async () => {
  const teardown = new Teardown();
  try {
    const site = await fixtureSite(teardown);
    const server = await startServer({ webRoot: site.dir });
    teardown.add(() => server.stop());
    const profile = await tempDir('ludo-profile-');
    teardown.add(profile.remove);
    const { context, page, close } = await launchPhoneProfile(profile.dir);
    teardown.add(close);
    await page.goto(server.url);
    await controlled(page);
    const cdp = await context.newCDPSession(page);
    const manifest = await cdp.send('Page.getAppManifest');
    assert.deepEqual(manifest.errors, []);
    const parsed = JSON.parse(manifest.data);
    assert.equal(parsed.name, 'Ludo');
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);
  } finally {
    await teardown.run();
  }
});

test('a new build replaces the kept one, fetching only what changed, and the API goes to the network', { timeout: 120_000 }, async () => {
  const teardown = new Teardown();
  try {
    const { site, server, page } = await startedSite(teardown);
    await page.goto(server.url);
    await controlled(page);
    assert.equal(requestsFor(server, '/levels.data'), 1);
    const me = await page.evaluate(async () => {
      const res = await fetch('/v1/accounts/me');
      return { status: res.status, body: await res.json() };
    });
    assert.equal(me.status, 401, 'the server answered, not the worker');
    assert.equal(me.body.error.code, 101);

    const app = path.join(site.dir, 'app.js');
    await writeFile(app, (await readFile(app, 'utf8')).replace("'first'", "'second'"));
    const rebuilt = await makeInstallable(site.dir);
    await compressSite(site.dir);
    assert.notEqual(rebuilt.version, site.list.version);

    await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
    await waitFor(async () => {
      const kept = await page.evaluate(async () =>
        (await caches.keys()).filter((k) => k.startsWith('ludo-site-')));
      return kept.length === 1 && kept[0] === `ludo-site-${rebuilt.version}`;
    }, 'the new build to take over and the old one to be dropped');
    assert.equal(requestsFor(server, '/levels.data'), 1, 'an unchanged file is taken from the old build');

    await page.reload();
    assert.equal(await page.evaluate(() => window.fixtureBuild), 'second');
    await server.stop();
    await page.reload();
    assert.equal(await page.evaluate(() => window.fixtureBuild), 'second', 'offline, the new build starts');
  } finally {
    await teardown.run();
  }
});

test('the phone is a touch screen of 412x915 CSS pixels at 2.625, and taps land where they are aimed', { timeout: 60_000 }, async () => {
  const teardown = new Teardown();
  try {
    const { server, page } = await startedSite(teardown);
    await page.goto(server.url);
    const phone = await page.evaluate(() => ({
      width: innerWidth,
      height: innerHeight,
      ratio: devicePixelRatio,
      touch: navigator.maxTouchPoints > 0 && matchMedia('(pointer: coarse)').matches,
    }));
    assert.deepEqual(phone, { width: 412, height: 915, ratio: 2.625, touch: true });
    const aims = [
      { x: 360, y: 640 },
      { x: 40, y: 60 },
      { x: 700, y: 1250 },
    ];
    for (const aim of aims) await tapCanvas(page, '#canvas', aim.x, aim.y);
    const landed = await page.evaluate(() => window.fixtureTouches);
    assert.equal(landed.length, aims.length);
    aims.forEach((aim, i) => {
      // Within one CSS pixel, which is 1280 / 915 canvas points at this letterboxing.
      assert.ok(Math.abs(landed[i].x - aim.x) <= 1.5 && Math.abs(landed[i].y - aim.y) <= 1.5,
        `aimed at ${JSON.stringify(aim)}, landed at ${JSON.stringify(landed[i])}`);
    });
  } finally {
    await teardown.run();
  }
});
