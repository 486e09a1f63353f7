// Saves a screenshot of every main screen at a phone's size (390 x 844, touch) into this folder, and the
// login and sign-up screens with the phone on its side (844 x 390).
// Usage: node docs/screenshots/take.mjs   (needs the web build and velquor-cloud, as the browser tests)
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  dismissPopups, launch, openGame, phonePage, shown, startServer, tap, topPopup,
} from '../../tests/web/harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const server = await startServer();
const browser = await launch();
const saved = [];
try {
  const { page } = await phonePage(browser, { reducedMotion: 'reduce' });
  const shot = async (name) => {
    await page.waitForTimeout(80);
    await page.screenshot({ path: join(here, `${name}.png`) });
    saved.push(name);
  };
  const visible = async (path) => shown(page, path).isVisible().catch(() => false);

  await openGame(page, server.url, '?seed=7');
  if (await visible('ButtonSkipLogin')) {
    await shot('login');
    await tap(page, 'ButtonSkipLogin');
    await dismissPopups(page);
  }
  if (await visible('StartRunButton')) {
    await shot('start-menu');
    if (await visible('LeaderboardsButton')) {
      await tap(page, 'LeaderboardsButton');
      await shot('leaderboard');
      await page.locator('[data-path$="LeaderBoardMenu/TabContainer"] .c-tab').nth(1).tap();
      await shot('leaderboard-online');
      await page.goBack();
    }
    if (await visible('ProfileButton')) {
      await tap(page, 'ProfileButton');
      await shot('profile');
      await page.goBack();
    }
    if (await visible('TitleBar/InfoButton')) {
      await tap(page, 'TitleBar/InfoButton');
      await shot('guide');
      await page.goBack();
    }
    if (await visible('OptionsButton')) {
      await tap(page, 'OptionsButton');
      await shot('info');
      await page.goBack();
    }
    await tap(page, 'StartRunButton');
  }
  await shot('city');

  const row = page.locator('.v-item_row:visible').first();
  const rowPath = await row.getAttribute('data-path');
  await page.locator(`[data-path="${rowPath}/Button"]`).tap();
  await shot('row-open');
  await page.locator(`[data-path="${rowPath}/HBoxBuySell/ButtonBuy"]`).tap();
  await page.locator(`[data-path="${rowPath}/PurchasePanel/QuantitySlider"] input`).fill('12');
  await shot('purchase');
  await page.locator(`[data-path="${rowPath}/PurchasePanel/HBoxButtons/ButtonConfirm"]`).tap();

  await tap(page, 'ButtonBar/ButtonTravel');
  await shot('travel');
  await tap(page, 'TravelGrid/TravelButton2');
  if (await topPopup(page)) await shot('event');
  await dismissPopups(page);
  await tap(page, 'ButtonBar/ButtonMessage');
  await shot('inbox');
  await page.goBack();
  await dismissPopups(page);
  await tap(page, 'ButtonBar/ButtonShark');
  await shot('shark');
  await page.goBack();

  if (await page.locator('[data-name="CashOutPopup"]').count()) {
    await page.keyboard.press('3');
    for (let day = 2; day < 30; day++) {
      await tap(page, 'ButtonBar/ButtonTravel');
      await tap(page, 'TravelGrid/TravelButton1');
      await dismissPopups(page);
      if (day === 12) {
        // The price history of a row after a dozen days (after the double-tap guard's moment).
        await page.waitForTimeout(400);
        const first = await page.locator('.v-item_row:visible').first().getAttribute('data-path');
        await page.locator(`[data-path="${first}/Button"]`).tap();
        await page.locator(`[data-path="${first}/HBoxBuySell/ButtonHistory"]`).tap();
        await shot('price-history');
        await page.locator(`[data-path="${first}/PriceHistory/HistoryButtons/HistoryClose"]`).tap();
        await page.goBack();
      }
    }
    await tap(page, 'ButtonBar/ButtonFinish');
    await shot('cash-out');
    await tap(page, 'CashOutPopup/CashOutButtons/CashOutConfirm');
    await shot('end-of-run');
  }
  // The phone on its side: the login screen and the sign-up form.
  const side = await phonePage(browser, { reducedMotion: 'reduce', viewport: { width: 844, height: 390 } });
  await openGame(side.page, server.url, '?seed=7');
  if (await shown(side.page, 'ButtonSkipLogin').isVisible().catch(() => false)) {
    await side.page.screenshot({ path: join(here, 'login-landscape.png') });
    await tap(side.page, 'Login/Buttons/ButtonSignup');
    await side.page.waitForTimeout(80);
    await side.page.screenshot({ path: join(here, 'sign-up-landscape.png') });
    saved.push('login-landscape', 'sign-up-landscape');
  }
  console.log(`saved ${saved.length} screenshots in ${here}: ${saved.join(', ')}`);
} finally {
  await browser.close();
  await server.stop();
}
