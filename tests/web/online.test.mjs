// The online game in a phone-sized Chromium against velquor-cloud, as a new player meets it: sign up,
// verify the address through the server's outbox page, sign in, finish a run, find yourself on the
// online leaderboard. The client talks to the server that served it (its own origin).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { PHONE, launch, openGame, phonePage, shown, startServer, tap, type } from './harness.mjs';

let server, browser;
before(async () => {
  server = await startServer(['--outbox-page']);
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.stop();
});

// What a player would see wrong in the online rows: a rank drawn twice, a name, rank or score broken over
// lines, the score off the name's line, View and Report squeezing the row instead of opening under it.
function onlineRowFaults(page) {
  return page.evaluate(() => {
    const out = [];
    for (const row of document.querySelectorAll('[data-path*="LeaderBoardContainer/"][data-name="HighScore"]')) {
      if (!row.offsetParent) continue;
      const part = (n) => row.querySelector(`[data-name="${n}"]`);
      const who = part('L_Name').textContent;
      if (getComputedStyle(row, '::before').content !== 'none') out.push(`${who}: a second rank before the row's own`);
      for (const n of ['Label_ScorePosition', 'L_Name', 'L_Score']) {
        const r = document.createRange();
        r.selectNodeContents(part(n));
        const lines = new Set([...r.getClientRects()].map((b) => Math.round(b.top)));
        if (lines.size > 1) out.push(`${who}: ${n} breaks over ${lines.size} lines`);
      }
      const name = part('L_Name').getBoundingClientRect(), score = part('L_Score').getBoundingClientRect();
      const line = row.querySelector(':scope > .c-button').getBoundingClientRect();
      if (name.width < Math.min(48, part('L_Name').scrollWidth)) out.push(`${who}: the name is squeezed to ${Math.round(name.width)} px`);
      if (score.right > line.right + 1 || score.left < line.left - 1) out.push(`${who}: the score spills out of the row`);
      if (!matchMedia('(max-width: 300px)').matches && (score.top >= name.bottom || name.top >= score.bottom)) out.push(`${who}: the score is not on the name's line`);
      const menu = part('MC_View_Report');
      if (menu.offsetParent && menu.getBoundingClientRect().top < row.querySelector(':scope > .c-button').getBoundingClientRect().bottom - 1)
        out.push(`${who}: View and Report sit beside the row`);
    }
    return out;
  });
}

// A player with a published score, through the REST calls (signed up, never verified: the board does
// not ask).
async function publishScore(server, email, name, icon, score) {
  const post = (path, body, token) => fetch(new URL(path, server.url), {
    method: token ? 'PATCH' : 'POST',
    headers: { 'Content-Type': 'application/json', ...(token ? { Authorization: `Bearer ${token}` } : {}) },
    body: JSON.stringify(body),
  });
  const account = await (await post('identitytoolkit.googleapis.com/v1/accounts:signUp?key=velquor-local', { email, password: 'secret123', returnSecureToken: true })).json();
  assert.ok(account.idToken, JSON.stringify(account));
  const fields = {
    player_name: { stringValue: name }, player_title: { stringValue: 'Affiliate' },
    icon_index: { integerValue: String(icon) }, score: { integerValue: String(score) },
  };
  const mask = Object.keys(fields).map((f) => `updateMask.fieldPaths=${f}`).join('&');
  const r = await post(`v1/projects/demo-velquor/databases/(default)/documents/leaderboard/${account.localId}?${mask}`, { fields }, account.idToken);
  assert.equal(r.status, 200, await r.text());
}

// What would show a row made from another row's elements: a path, id or picture of another row, a part
// missing or of another make, a tap that reaches another row.
function rowsAsTheirOwn(page) {
  return page.evaluate(() => {
    const out = [];
    const rows = [...document.querySelectorAll('[data-path*="LeaderBoardContainer/"][data-name="HighScore"]')];
    const ids = [...document.querySelectorAll('[id]')].map((e) => e.id);
    if (new Set(ids).size !== ids.length) out.push('an id is used twice');
    for (const e of document.querySelectorAll('[aria-labelledby], [aria-describedby], [aria-controls]')) {
      for (const a of ['aria-labelledby', 'aria-describedby', 'aria-controls']) {
        for (const id of (e.getAttribute(a) || '').split(' ').filter(Boolean)) {
          const to = document.getElementById(id);
          const row = e.closest('[data-name="HighScore"]');
          if (!to) out.push(`${e.dataset.path}: ${a} names no element`);
          else if (row && !row.contains(to)) out.push(`${e.dataset.path}: ${a} names another row's element`);
        }
      }
    }
    // A row's make, its texts and the parts of its own taken out.
    const make = (row) => {
      const c = row.cloneNode(true);
      for (const e of [c, ...c.querySelectorAll('*')]) {
        for (const a of ['id', 'aria-label', 'aria-labelledby', 'data-path', 'style']) e.removeAttribute(a);
        e.classList.remove('has-image');
      }
      for (const e of c.querySelectorAll('img')) e.remove();
      const w = document.createTreeWalker(c, NodeFilter.SHOW_TEXT);
      for (let t = w.nextNode(); t; t = w.nextNode()) t.data = '';
      return c.outerHTML;
    };
    const tails = (row) => [...row.querySelectorAll('[data-path]')].map((e) => e.dataset.path.slice(row.dataset.path.length)).join(' ');
    rows.forEach((row, i) => {
      const path = row.dataset.path;
      if (!path.endsWith(i ? `/HighScore[${i}]` : '/HighScore')) out.push(`row ${i} has the path ${path}`);
      for (const e of row.querySelectorAll('[data-path]')) {
        if (!e.dataset.path.startsWith(path + '/')) out.push(`row ${i}: ${e.dataset.path} is not under ${path}`);
        if (e.__velquor?.el !== e || e.closest('[data-name="HighScore"]') !== row) out.push(`row ${i}: ${e.dataset.path} answers for another element`);
      }
      if (make(row) !== make(rows[0])) out.push(`row ${i} is made otherwise than the first`);
      if (tails(row) !== tails(rows[0])) out.push(`row ${i}: its parts' paths are not the first row's under its own`);
      const icon = row.querySelector('[data-name="TR_Icon"]');
      if (icon.getAttribute('role') !== 'img' || !icon.getAttribute('aria-label')) out.push(`row ${i}: the picture has no name`);
    });
    return out;
  });
}

test('sign up, verify through the outbox, sign in, finish a run, see yourself online', async () => {
  const { context, page, errors } = await phonePage(browser, { reducedMotion: 'reduce' });
  await openGame(page, server.url, '?seed=7');
  const email = `thumb.${Date.now()}@example.com`;
  const name = 'ThumbPlayer';

  // The probe reaches the page's own server, which turns the account buttons on.
  const signUp = shown(page, 'Login/Buttons/ButtonSignup');
  await signUp.waitFor();
  await page.waitForFunction(() => {
    const b = document.querySelector('button[data-path$="Login/Buttons/ButtonSignup"]');
    return b && !b.disabled;
  }, null, { timeout: 15000 });
  assert.equal(await shown(page, 'Login/Buttons/ButtonGoogle').count(), 0, 'this page offers no Google sign-in');
  await tap(page, 'Login/Buttons/ButtonSignup');
  await type(page, 'Login/EmailContainer/EmailLineEdit', email);
  await type(page, 'Login/UserNameContainer/UserNameLineEdit', name);
  await type(page, 'Login/PasswordContainer/PasswordLineEdit', 'secret123');
  await type(page, 'Login/ConfirmPasswordContainer/ConfirmPasswordLineEdit', 'secret123');
  await tap(page, 'Login/Buttons/ButtonCreate');
  await shown(page, 'Login/Buttons/ButtonVirified').waitFor({ timeout: 20000 });
  assert.ok(await shown(page, 'Login/LabelEmailMessage').isVisible());

  // The mail as the outbox page lists it; its link opens the page that verifies the address. Another
  // browser window, as a mail link opens: the game's own tab would answer with the game (its worker).
  const mailbox = await browser.newContext();
  const outbox = await mailbox.newPage();
  await outbox.goto(new URL('outbox', server.url).href);
  const row = outbox.locator('tr', { hasText: email }).first();
  await row.waitFor();
  await row.locator('a').first().click();
  await outbox.waitForLoadState();
  assert.match(await outbox.textContent('body'), /is verified/);
  await mailbox.close();

  await tap(page, 'Login/Buttons/ButtonVirified');
  await shown(page, 'StartMenu/MenuButtons/StartRunButton').waitFor({ timeout: 20000 });
  assert.equal(await shown(page, 'StartMenu/LinkButton_Login').count(), 0, 'signed in: no login link');

  // A new account's profile is created, not read, so nothing has asked for the board: opening the online
  // tab does (this server's board is still empty), with no Refresh.
  await tap(page, 'StartMenu/MenuButtons/LeaderboardsButton');
  await page.getByRole('tab', { name: 'Online' }).click();
  await page.waitForFunction(() => {
    const e = document.querySelector('[data-path$="/OnlineEmpty"]');
    return e && /No scores online yet/.test(e.textContent);
  }, null, { timeout: 15000 });
  await tap(page, 'LeaderBoardMenu/ButtonRow/BackButton');

  // Three other players on the board, so that the tab's rows are a run of one make.
  const others = ['Ann Other', 'Bo Other', 'Cy Other'];
  for (const [i, who] of others.entries()) await publishScore(server, `other${i}.${Date.now()}@example.com`, who, i * 5, 1000 * (i + 1));

  // A run to its end; with a loaded profile the end popup skips the run's name.
  await tap(page, 'StartMenu/MenuButtons/StartRunButton');
  await shown(page, 'BaseCity/ButtonBar/ButtonTravel').waitFor();
  await page.keyboard.press('3');
  await page.keyboard.press('L');
  await tap(page, 'ButtonBar/ButtonFinish');
  await tap(page, 'CashOutPopup/CashOutButtons/CashOutConfirm');
  await shown(page, 'EndGamePopup/VBoxPostGame/ExitRun').waitFor();
  await tap(page, 'EndGamePopup/VBoxPostGame/ExitRun');

  // The highest score went to the leaderboard collection: the online tab lists it under our name.
  await tap(page, 'StartMenu/MenuButtons/LeaderboardsButton');
  const mine = page.locator('[data-path*="LeaderBoardContainer/"][data-name="L_Name"]', { hasText: name });
  await mine.first().waitFor({ timeout: 60000 });
  assert.deepEqual(await onlineRowFaults(page), [], 'each row reads as one line');
  await page.waitForFunction(() => document.querySelectorAll('[data-path*="LeaderBoardContainer/"][data-name="HighScore"]').length === 4);
  assert.deepEqual(await rowsAsTheirOwn(page), [], 'every row is its own, made as the others');
  for (const [i, who] of others.entries()) {
    const cover = page.getByRole('button', { name: new RegExp(`^#\\d .*${who} Affiliate ${i + 1},000$`) });
    assert.equal(await cover.count(), 1, `${who}'s row is one button named by its own texts`);
    if (i === 1) {
      await cover.tap();
      const strips = page.locator('[data-name="MC_View_Report"]:not([hidden])');
      await strips.first().waitFor();
      assert.equal(await strips.count(), 1);
      assert.match(await strips.first().locator('xpath=..').textContent(), new RegExp(who), 'the tap opens its own row');
    }
  }
  // The row's avatar on screen loads and shows instead of its badge.
  await page.waitForFunction(() => [...document.querySelectorAll('[data-path*="LeaderBoardContainer/"][data-name="TR_Icon"]')]
    .some((t) => t.classList.contains('has-image')), null, { timeout: 10000 });
  await page.waitForTimeout(400);
  await mine.first().tap();
  await shown(page, 'MC_View_Report/ButtonReport').waitFor();
  assert.deepEqual(await onlineRowFaults(page), [], 'an open row keeps its line');
  // At 200 % zoom the phone's 390 px are 195.
  await page.setViewportSize({ width: 195, height: 422 });
  assert.deepEqual(await onlineRowFaults(page), [], 'each row is readable at 200 % zoom');
  await page.setViewportSize(PHONE.viewport);
  await tap(page, 'LeaderBoardMenu/ButtonRow/BackButton');

  // Sign-out: the game restarts at the login screen, and it is still there after a reload, even when the
  // tab went before IndexedDB heard of the removal (its deletes are dropped here, as a closed tab drops
  // them): the saved sign-in must be gone from every copy of the data folder.
  await tap(page, 'TitleBar/ProfileButton');
  await tap(page, 'UserProfile/ProfileFooter/LinkButtonSignOut');
  // A second tap this close to the first, this soon, is a double tap the page swallows: wait as a player does.
  await page.waitForTimeout(400);
  await page.evaluate(() => {
    IDBObjectStore.prototype.delete = function () { this.transaction.abort(); return {}; };
  });
  await tap(page, 'UserProfile/PopupSignOut/SignOutButtons/ButtonYes');
  await shown(page, 'Login/Buttons/ButtonLogin').waitFor({ timeout: 10000 });
  await page.reload();
  await page.waitForFunction(() => document.body.classList.contains('is-ready'), null, { timeout: 15000 });
  await shown(page, 'Login/Buttons/ButtonLogin').waitFor({ timeout: 10000 });
  assert.equal(await shown(page, 'StartMenu/MenuButtons/StartRunButton').count(), 0, 'signed out: no start menu');

  assert.deepEqual(errors.filter((e) => !/Failed to load resource/.test(e)), []);
  await context.close();
});

test('a page that defines google_sign_in gets a Google sign-in control that calls it', async () => {
  const { context, page, errors } = await phonePage(browser, { reducedMotion: 'reduce' });
  await page.addInitScript(() => {
    window.googleAsked = 0;
    window.google_sign_in = () => { window.googleAsked++; };
  });
  await openGame(page, server.url);
  await tap(page, 'Login/Buttons/ButtonGoogle');
  await page.waitForFunction(() => window.googleAsked === 1, null, { timeout: 5000 });
  assert.deepEqual(errors.filter((e) => !/Failed to load resource/.test(e)), []);
  await context.close();
});
