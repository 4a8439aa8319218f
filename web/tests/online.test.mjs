// The game online in the browser, against a ludo-server on loopback that serves the page (so
// the page's service is its own origin, reached through the browser's fetch): a player
// registers with the phone's keyboard and signs in, earns 10 coins with a video, and two
// pages play an online room.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { command, openGame, settled, serveGame, show, state, touch } from './game.mjs';
import { launchBrowser, openPhone, Teardown, waitFor } from './harness.mjs';

const teardown = new Teardown();
let browser, server;

before(async () => {
  server = await serveGame(teardown);
  browser = await launchBrowser();
  teardown.add(() => browser.close());
});
after(() => teardown.run());

async function phone() {
  const { context, page } = await openPhone(browser);
  teardown.add(() => context.close());
  await openGame(page, server.url);
  return page;
}

// Touches the field and types into it with the keyboard, as a person on a phone does.
async function typeInto(page, field, text) {
  await touch(page, field);
  await waitFor(() => page.evaluate(() => document.activeElement?.id === 'ludo-text'), `the keyboard for ${field}`);
  await page.keyboard.type(text);
  await waitFor(async () => (await show(page, field)).text === text, `${field} to read "${text}"`);
}

async function signUp(page, name, email, byKeyboard) {
  for (const line of ['tap onlineButton', 'wait 0.2', 'tap RegisterOptionButton']) await command(page, line);
  const fields = [['usernameRegisterField', name], ['emailRegisterField', email], ['passwordRegisterField', 'correct horse']];
  for (const [field, text] of fields) {
    if (byKeyboard) await typeInto(page, field, text);
    else await command(page, `type ${field} ${text}`);
  }
  for (const line of ['tap RegisterButton', 'wait 0.2', `type emailLoginField ${email}`,
                      'type passwordLoginField correct horse', 'tap LoginButton', 'wait 0.2'])
    await command(page, line);
  await waitFor(async () => (await state(page)).scene === 'MainScene', `${name} to be signed in`);
}

test('a player registers, signs in and earns 10 coins with a video, in the page', async () => {
  const page = await phone();
  await signUp(page, 'Rahim', 'rahim@example.com', true);
  await command(page, 'tap FourPlayersButton');
  assert.match((await state(page)).User, /^[0-9a-f]{32}$/, 'signed in with an id');
  const before = (await state(page)).coin;
  await touch(page, 'clickAdButton');
  await waitFor(async () => (await state(page)).coin === before + 10, 'the video to end and pay', 40_000);
  // Kept: a reload starts signed in, with the coins.
  await settled(page);
  await page.reload();
  await openGame(page, server.url);
  assert.equal(JSON.parse((await command(page, 'store'))[0]).coin, before + 10);
  await command(page, 'tap onlineButton');
  await command(page, 'wait 0.2');
  assert.equal((await state(page)).scene, 'MainScene', 'the session was kept');
});

test('two pages play an online room', async () => {
  const host = await phone();
  const guest = await phone();
  await signUp(host, 'Ann', 'ann@example.com', false);
  await signUp(guest, 'Bob', 'bob@example.com', false);
  await command(host, 'tap onlineMatchButton');
  await command(guest, 'tap onlineMatchButton');
  const room = JSON.parse((await command(host, 'room create 2'))[0]);
  const joined = JSON.parse((await command(guest, `room join ${room.code}`))[0]);
  assert.equal(joined.code, room.code);
  assert.equal(joined.seats.length, 2);
  await command(host, 'room start');
  for (const page of [host, guest]) await waitFor(async () => (await state(page)).scene === 'Ludo', 'the match');
  // Whoever's turn it is rolls by touch; the other page sees the roll arrive.
  const turn = JSON.parse((await command(host, 'room state'))[0]).turn;
  const [roller, watcher] = turn.seat === (await state(host)).seat ? [host, guest] : [guest, host];
  const seen = (await state(watcher)).roomEventsPlayed;
  await touch(roller, 'diceRollButton');
  await waitFor(async () => JSON.parse((await command(roller, 'room state'))[0]).rolls.length > 0, 'the roll');
  await waitFor(async () => (await state(watcher)).roomEventsPlayed > seen, 'the other page to play the roll');
});
