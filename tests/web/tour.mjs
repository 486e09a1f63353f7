// A walk through every screen and popup of the game as a new player meets them, from the login screen to
// the end of a run, calling `stop(name)` wherever something new is in front. Each popup the days bring up
// (threats, results, auto-sell) is stopped at once, by its name, then answered.
import { dismissPopups, exists, openGame, shown, tap, topPopup } from './harness.mjs';

const visible = (page, path) => shown(page, path).isVisible().catch(() => false);

export async function tour(page, base, stop) {
  await openGame(page, base, '?seed=7');
  const seen = new Set();
  const stopOnce = async (name) => { if (!seen.has(name)) { seen.add(name); await stop(name); } };
  // Whatever the days put in front: each kind of popup once, then out of the way.
  const answerPopups = async () => {
    for (let i = 0; i < 12; i++) {
      const path = await topPopup(page);
      if (!path) return;
      await stopOnce(path.split('/').pop());
      await dismissPopups(page, []).catch(() => {});
      if ((await topPopup(page)) === path) return;
    }
  };

  if (await visible(page, 'ButtonSkipLogin')) {
    await stop('login');
    await tap(page, 'Login/Buttons/ButtonSignup');
    await stop('sign-up');
    await tap(page, 'Login/Buttons/ButtonBack');
    await tap(page, 'Login/LBResendForgotPassword');
    await stop('forgot-password');
    await tap(page, 'Login/Buttons/ButtonSkipLogin');
    if (await topPopup(page)) await stop('notice');
    await dismissPopups(page);
  }
  await stop('start-menu');
  await page.goBack();
  // The back action arrives as an event of its own: give the question its moment to open.
  await shown(page, 'StartMenu/PopupQuitGame').waitFor({ timeout: 3000 }).catch(() => {});
  if (await topPopup(page)) {
    await stop('quit-question');
    await tap(page, 'PopupQuitGame/QuitButtons/QuitButtonNo');
  }
  await tap(page, 'StartMenu/MenuButtons/LeaderboardsButton');
  await stop('leaderboard');
  await page.locator('[data-path$="LeaderBoardMenu/TabContainer"] .c-tab').nth(1).tap();
  await stop('leaderboard-online');
  await tap(page, 'LeaderBoardMenu/ButtonRow/BackButton');

  await tap(page, 'StartMenu/MenuButtons/OptionsButton');
  await stop('info');
  await tap(page, 'Info/InfoPage/Credits');
  await stop('credits');
  await tap(page, 'CreditsCloseButton');
  await tap(page, 'Info/InfoPage/InfoBackButton');

  await tap(page, 'StartMenu/MenuButtons/Button');
  await stop('feedback');
  await tap(page, 'FeedbackPage/ButtonBack');

  await tap(page, 'TitleBar/InfoButton');
  await stop('guide');
  await tap(page, 'Velqipedia/VelqipediaScroll/Entries/EntryMarket/Panel/EntryBox/EntryButton');
  await stop('guide-entry');
  await tap(page, 'Velqipedia/VelqipediaHeader/VelqipediaBack');

  await tap(page, 'TitleBar/ProfileButton');
  await stop('profile');
  await tap(page, 'UserProfile/PageButtons/TitlesButton');
  await stop('profile-titles');
  await tap(page, 'UserProfile/ProfileFooter/ButtonUPBack');

  await tap(page, 'StartMenu/MenuButtons/StartRunButton');
  await stop('city');
  const rowPath = await page.locator('.v-item_row:visible').first().getAttribute('data-path');
  await page.locator(`[data-path="${rowPath}/Button"]`).tap();
  await stop('row-open');
  await page.locator(`[data-path="${rowPath}/HBoxBuySell/ButtonHistory"]`).tap();
  await stop('history-day-1');
  await page.locator(`[data-path="${rowPath}/PriceHistory/HistoryButtons/HistoryClose"]`).tap();
  await page.locator(`[data-path="${rowPath}/HBoxBuySell/ButtonBuy"]`).tap();
  await stop('buy');
  await page.locator(`[data-path="${rowPath}/PurchasePanel/HBoxButtons/ButtonConfirm"]`).tap();
  await answerPopups();
  if (await page.locator(`[data-path="${rowPath}/Button"]`).isVisible()) await page.locator(`[data-path="${rowPath}/Button"]`).tap();
  await page.locator(`[data-path="${rowPath}/HBoxBuySell/ButtonSell"]`).tap();
  await stop('sell');
  await page.locator(`[data-path="${rowPath}/PurchasePanel/HBoxButtons/ButtonClose"]`).tap();

  await tap(page, 'ButtonBar/ButtonShark');
  await stop('shark');
  await tap(page, 'SharkPanel/SharkCloseButton');
  await tap(page, 'ButtonBar/ButtonMessage');
  await stop('inbox-empty');
  await page.goBack();

  // Enough cash to take every offer, then the days, one city after another.
  await page.keyboard.press('3');
  for (let day = 2; day <= 30; day++) {
    await tap(page, 'ButtonBar/ButtonTravel');
    await stopOnce('travel');
    await tap(page, `TravelGrid/TravelButton${(day % 3) + 1}`);
    await answerPopups();
    if (day === 12) {
      // The rows on show move with the player's level: whichever is first now.
      const row = await page.locator('.v-item_row:visible').first().getAttribute('data-path');
      // A tap straight after the one that closed the day's popup, at the same spot, counts as its double tap.
      await page.waitForTimeout(400);
      await page.locator(`[data-path="${row}/Button"]`).tap();
      await page.locator(`[data-path="${row}/HBoxBuySell/ButtonHistory"]`).tap();
      await stop('history');
      await page.locator(`[data-path="${row}/PriceHistory/HistoryButtons/HistoryClose"]`).tap();
      await page.goBack();
    }
    if (day === 9 || day === 20) {
      await tap(page, 'ButtonBar/ButtonMessage');
      await stop(`inbox-day-${day}`);
      await page.goBack();
      await answerPopups();
    }
  }
  await stop('city-last-day');
  await tap(page, 'ButtonBar/ButtonFinish');
  await stop('cash-out');
  await tap(page, 'CashOutPopup/CashOutButtons/CashOutConfirm');
  await stop('end-of-run');
  await shown(page, 'EndGamePopup/VBoxEndRun/LineEditRunName').locator('input').fill('Thumb Test');
  await tap(page, 'EndGamePopup/VBoxEndRun/ButtonEndRun');
  await shown(page, 'EndGamePopup/VBoxPostGame/ExitRun').waitFor();
  await stop('after-the-run');
  await tap(page, 'EndGamePopup/VBoxPostGame/ExitRun');
  if (await exists(page, 'StartMenu/MenuButtons/LeaderboardsButton')) {
    await tap(page, 'StartMenu/MenuButtons/LeaderboardsButton');
    await page.locator('[data-path$="LeaderBoardMenu/TabContainer"] .c-tab').first().tap();
    await stop('leaderboard-with-a-score');
    await tap(page, 'LeaderBoardMenu/ButtonRow/BackButton');
  }
  return [...seen];
}
