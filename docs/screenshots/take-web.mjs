// The game in a phone-sized browser (headless Chromium, 412x915 CSS pixels), as the README
// shows it: the main menu and a four-player match with the tokens a six offers.
//   node docs/screenshots/take-web.mjs URL    (scripts/play-web.sh prints the URL)
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { command, openGame, touch } from '../../web/tests/game.mjs';
import { launchBrowser } from '../../web/tests/harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const browser = await launchBrowser();
try {
  const context = await browser.newContext({
    viewport: { width: 412, height: 915 }, deviceScaleFactor: 1.5, isMobile: true, hasTouch: true,
  });
  const page = await context.newPage();
  await openGame(page, process.argv[2]);
  await touch(page, 'offlineButton');
  await page.waitForTimeout(500);
  await page.screenshot({ path: path.join(here, 'web-phone-menu.png') });
  for (const line of ['tap FourPlayersButton', 'dice 6', 'tap diceRollButton', 'wait 1']) await command(page, line);
  await page.waitForTimeout(300);
  await page.screenshot({ path: path.join(here, 'web-phone-match.png') });
} finally {
  await browser.close();
}
