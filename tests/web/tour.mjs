// A walk through every screen and popup of the game as a new player meets them, from the login screen to
// the end of a run, calling `stop(name)` wherever something new is in front. Each popup the days bring up
// (threats, results, auto-sell) is stopped at once, by its name, then answered.
import { dismissPopups, exists, openGame, phonePage, shown, tap, topPopup, type } from './harness.mjs';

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
    // At 200 % Leaderboards lies where the popup's Main menu was: a tap at once would be its double tap.
    await page.waitForTimeout(400);
    await tap(page, 'StartMenu/MenuButtons/LeaderboardsButton');
    await page.locator('[data-path$="LeaderBoardMenu/TabContainer"] .c-tab').first().tap();
    await stop('leaderboard-with-a-score');
    await tap(page, 'LeaderBoardMenu/ButtonRow/BackButton');
  }
  return [...seen];
}

// A new account made on the login screen, its address verified through velquor-cloud's outbox page (read
// on a phone of the same size, in another window, as a mail link opens); ends on the start menu.
export async function signUp(page, browser, base, email, name) {
  await page.waitForFunction(() => {
    const b = document.querySelector('button[data-path$="Login/Buttons/ButtonSignup"]');
    return b && !b.disabled && b.offsetParent;
  }, null, { timeout: 15000 });
  await tap(page, 'Login/Buttons/ButtonSignup');
  await type(page, 'Login/EmailContainer/EmailLineEdit', email);
  await type(page, 'Login/UserNameContainer/UserNameLineEdit', name);
  await type(page, 'Login/PasswordContainer/PasswordLineEdit', 'secret123');
  await type(page, 'Login/ConfirmPasswordContainer/ConfirmPasswordLineEdit', 'secret123');
  await tap(page, 'Login/Buttons/ButtonCreate');
  await shown(page, 'Login/Buttons/ButtonVirified').waitFor({ timeout: 20000 });
  const { context: mailbox, page: outbox } = await phonePage(browser, { viewport: page.viewportSize() });
  await outbox.goto(new URL('outbox', base).href);
  const row = outbox.locator('tr', { hasText: email }).first();
  await row.waitFor();
  const width = await outbox.evaluate(() => document.scrollingElement.scrollWidth);
  const linkLines = await row.locator('a').first().evaluate((a) => {
    const r = document.createRange();
    r.selectNodeContents(a);
    return new Set([...r.getClientRects()].map((b) => Math.round(b.top))).size;
  });
  await row.locator('a').first().tap();
  await outbox.waitForLoadState();
  const verified = /is verified/.test(await outbox.textContent('body'));
  const verifiedWidth = await outbox.evaluate(() => document.scrollingElement.scrollWidth);
  await mailbox.close();
  if (!verified) throw new Error('the outbox link did not verify the address');
  await tap(page, 'Login/Buttons/ButtonVirified');
  await shown(page, 'StartMenu/MenuButtons/StartRunButton').waitFor({ timeout: 20000 });
  return { outboxWidth: width, verifiedWidth, linkLines };
}

// The online game at one size: sign-up, a run, the online tab with a row opened, its card, a report
// sent, the profile and sign-out. `stop(name)` wherever something new is in front.
export async function onlineTour(page, browser, base, stop) {
  await openGame(page, base, '?seed=7');
  const name = `Thumb${page.viewportSize().width}`;
  await signUp(page, browser, base, `tour.${Date.now()}.${Math.random().toString(36).slice(2)}@example.com`, name);
  await stop('start-menu-signed-in');
  await tap(page, 'StartMenu/MenuButtons/StartRunButton');
  await shown(page, 'BaseCity/ButtonBar/ButtonTravel').waitFor();
  // The developer keys: cash for a score on the board, then the last day.
  await page.keyboard.press('3');
  await page.keyboard.press('L');
  await dismissPopups(page);
  await tap(page, 'ButtonBar/ButtonFinish');
  await tap(page, 'CashOutPopup/CashOutButtons/CashOutConfirm');
  await tap(page, 'EndGamePopup/VBoxPostGame/ExitRun');
  await page.waitForTimeout(400);  // not the double tap of Main menu
  await tap(page, 'StartMenu/MenuButtons/LeaderboardsButton');
  await page.getByRole('tab', { name: 'Online' }).tap();
  const row = page.locator('[data-path*="LeaderBoardContainer/"][data-name="HighScore"]', { hasText: name }).first();
  await row.waitFor({ timeout: 60000 });
  await stop('online');
  const path = await row.getAttribute('data-path');
  await page.waitForTimeout(400);
  await page.locator(`[data-path="${path}/Button"]`).tap();
  await stop('online-row-open');
  await page.locator(`[data-path="${path}/MC_View_Report/ButtonView"]`).tap();
  await stop('online-card');
  await page.locator(`[data-path="${path}/PopupUserProfile/ButtonCloseProfile"]`).tap();
  await page.waitForTimeout(400);
  if (!(await page.locator(`[data-path="${path}/MC_View_Report/ButtonReport"]`).isVisible())) await page.locator(`[data-path="${path}/Button"]`).tap();
  await page.locator(`[data-path="${path}/MC_View_Report/ButtonReport"]`).tap();
  await stop('report');
  await page.locator(`[data-path="${path}/PopupReportUser/ReportForm/CheckBoxSlurs"]`).tap();
  await page.locator(`[data-path="${path}/PopupReportUser/ReportForm/ReportButtons/ButtonSubmitReport"]`).tap();
  await shown(page, 'PopupReportUser/VBoxContainerThanks/ThanksLabel').waitFor({ timeout: 15000 });
  await stop('report-thanks');
  await tap(page, 'PopupReportUser/VBoxContainerThanks/ButtonClose');
  await page.waitForTimeout(400);
  await tap(page, 'LeaderBoardMenu/ButtonRow/BackButton');
  await tap(page, 'TitleBar/ProfileButton');
  await stop('profile-signed-in');
  await tap(page, 'UserProfile/ProfileFooter/LinkButtonSignOut');
  await page.waitForTimeout(400);
  await stop('sign-out-question');
  await tap(page, 'UserProfile/PopupSignOut/SignOutButtons/ButtonYes');
  await shown(page, 'Login/Buttons/ButtonLogin').waitFor({ timeout: 15000 });
  await stop('signed-out');
}
