// The game on a phone, by touch only (the scripted mode only rigs the die and reads where
// things are): Play Offline, a mode, the die, an offered token, the leave question and
// Back; then the page reloads mid-match and Continue brings the match back where it stood.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { command, openGame, settled, serveGame, shown, state, touch } from './game.mjs';
import { launchBrowser, openPhone, Teardown, waitFor } from './harness.mjs';

const teardown = new Teardown();
let browser, server;

before(async () => {
  server = await serveGame(teardown);
  browser = await launchBrowser();
  teardown.add(() => browser.close());
});
after(() => teardown.run());

test('a match played by touch survives a reload and continues', async () => {
  const { context, page } = await openPhone(browser);
  teardown.add(() => context.close());
  const mouse = [];
  await page.exposeFunction('ludoSawMouse', (type) => mouse.push(type));
  await page.addInitScript(() => {
    for (const type of ['mousedown', 'mouseup'])
      addEventListener(type, () => window.ludoSawMouse(type), true);
  });
  await openGame(page, server.url);
  const canvas = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    return { width: c.width, height: c.height, css: c.clientWidth, ratio: devicePixelRatio };
  });
  // 412 CSS pixels at 2.625: the drawing buffer is capped at twice the CSS size.
  assert.deepEqual(canvas, { width: 824, height: 1830, css: 412, ratio: 2.625 });

  await touch(page, 'offlineButton');
  // The sound device plays once the page has been touched.
  await waitFor(() => page.evaluate(() => Module.SDL2?.audioContext?.state === 'running'), 'the audio to run');
  await touch(page, 'TwoPlayersButton');
  await waitFor(async () => (await state(page)).scene === 'Ludo', 'the match to start');
  assert.deepEqual(JSON.parse((await command(page, 'sounds'))[0]), ['buttonAudioSource', 'buttonAudioSource']);
  await command(page, 'dice 6');
  await touch(page, 'diceRollButton');
  await waitFor(async () => (await state(page)).redPlayer1Steps === 0 &&
                            JSON.parse((await command(page, 'show redPlayer1Button'))[0]).interactable,
                'red token 1 to be offered');
  await touch(page, 'redPlayer1Button');
  await waitFor(async () => (await state(page)).redPlayer1Steps === 1, 'red token 1 to come out');

  // The browser's Back is the game's: it asks whether to leave; No stays.
  await page.goBack();
  await waitFor(() => shown(page, 'ConfirmScreen'), 'the leave question');
  await touch(page, 'ConfirmScreenNoButton');
  await waitFor(async () => !(await shown(page, 'ConfirmScreen')), 'the leave question to close');
  assert.equal((await state(page)).scene, 'Ludo');
  const before = await state(page);

  await settled(page);
  await page.reload();
  await openGame(page, server.url);
  await touch(page, 'offlineButton');
  await touch(page, 'continueButton');
  // The journal's moves are replayed through the rules at once: the match stands where it stood.
  const keys = ['playerTurn', 'redPlayer1Steps', 'redPlayer1Pos', 'yellowPlayer1Steps', 'howManyPlayers', 'scene'];
  const same = (s) => keys.every((k) => JSON.stringify(s[k]) === JSON.stringify(before[k]));
  await waitFor(async () => same(await state(page)), 'the match to come back where it stood');
  assert.deepEqual(mouse, [], 'the taps came as touches only');

  // Quit, which a page cannot do: the quit handlers run, everything is kept, the page says so.
  await command(page, 'quit');
  await waitFor(() => page.locator('#ludo-notice').isVisible(), 'the notice that the tab may close');
  assert.match(await page.locator('#ludo-notice').textContent(), /may close this tab/);
  await page.reload();
  await openGame(page, server.url);
  await touch(page, 'offlineButton');
  await waitFor(() => shown(page, 'continueButton'), 'the match kept after quitting');
});

test('after its first visit the game starts with no network', async () => {
  const { context, page } = await openPhone(browser);
  teardown.add(() => context.close());
  await openGame(page, server.url);
  await page.evaluate(() => navigator.serviceWorker.ready);
  await context.setOffline(true);
  await page.reload();
  await openGame(page, server.url);
  await touch(page, 'offlineButton');
  await waitFor(() => shown(page, 'TwoPlayersButton'), 'the main menu, offline');
  assert.equal(await page.evaluate(() => crossOriginIsolated), true, 'isolated from the kept files too');
});
