// The daily challenge in two phone-sized browsers as two players against velquor-cloud: each signs up,
// plays today's run from the start menu's Daily button, and the server, having played each posted run
// again, ranks them; each start menu then shows the day's board, the player's rank and the streak.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { PHONE, dismissPopups, launch, openGame, phonePage, shown, startServer, tap, textOf } from './harness.mjs';
import { axeFindings, layoutFaults, unreachable } from './reach.mjs';
import { signUp as signUpThroughOutbox } from './tour.mjs';

let server, browser;
before(async () => {
  server = await startServer(['--outbox-page']);
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.stop();
});

async function signUp(page, email, name) {
  const { outboxWidth, verifiedWidth, linkLines } = await signUpThroughOutbox(page, browser, server.url, email, name);
  assert.equal(outboxWidth, page.viewportSize().width, 'the outbox page, read on the phone, never scrolls sideways');
  assert.equal(verifiedWidth, page.viewportSize().width, 'nor the page its link opens');
  assert.equal(linkLines, 1, 'the mail\'s link reads as one word');
  await shown(page, 'StartMenu/DailyPanel/DailyButton').waitFor({ timeout: 20000 });
  // Signed in, the leaderboards offer no "Create an account" (it would only sign the player out).
  await tap(page, 'StartMenu/MenuButtons/LeaderboardsButton');
  await shown(page, 'LeaderBoardMenu/ButtonRow/BackButton').waitFor();
  assert.equal(await shown(page, 'LeaderBoardMenu/ButtonRow/ButtonLBCreate').count(), 0);
  await tap(page, 'LeaderBoardMenu/ButtonRow/BackButton');
  await shown(page, 'StartMenu/DailyPanel/DailyButton').waitFor();
}

// Today's run to its end, travelling every day, answering whatever pops up; back at the start menu.
// With `leaveOn`, the player goes to the menu on that day and taps Daily again: the run goes on.
async function playDaily(page, city, leaveOn = 0) {
  await tap(page, 'StartMenu/DailyPanel/DailyButton');
  await shown(page, 'BaseCity/ButtonBar/ButtonTravel').waitFor();
  for (let day = 1; day < 30; day++) {
    await dismissPopups(page);
    if (day === leaveOn) {
      await tap(page, 'ButtonBar/ButtonMenu');
      await tap(page, 'StartMenu/DailyPanel/DailyButton');
      await shown(page, 'BaseCity/ButtonBar/ButtonTravel').waitFor();
      assert.equal(await textOf(page, 'DayRow/CurrentDay'), String(day), 'Daily tapped mid-run goes back to the run');
    }
    await tap(page, 'ButtonBar/ButtonTravel');
    await tap(page, `TravelPopup/TravelGrid/TravelButton${city}`);
  }
  await dismissPopups(page);
  await tap(page, 'ButtonBar/ButtonFinish');
  await tap(page, 'CashOutPopup/CashOutButtons/CashOutConfirm');
  await shown(page, 'EndGamePopup/VBoxPostGame/ExitRun').waitFor();
  // The run's story, drawn by the game as SVG and decoded by the browser as an image.
  const chart = page.locator('[data-path$="EndGamePopup/RunChart"] img');
  await page.waitForFunction(() => {
    const img = document.querySelector('[data-path$="EndGamePopup/RunChart"] img');
    return img && img.complete && img.naturalWidth > 0;
  }, null, { timeout: 10000 });
  assert.match(await chart.getAttribute('src'), /^data:image\/svg\+xml;base64,/);
  assert.ok((await chart.boundingBox()).width > 200, 'the chart spans the popup');
  // Every label and mark lies inside the picture: the image clips whatever sticks out ("Day 3" of "Day 30").
  const outside = await page.evaluate(async (src) => {
    const svg = new DOMParser().parseFromString(atob(src.split(',')[1]), 'image/svg+xml').documentElement;
    const holder = document.createElement('div');
    holder.style.cssText = 'position:fixed;left:0;top:0;width:640px;opacity:0;pointer-events:none';
    holder.append(document.importNode(svg, true));
    document.body.append(holder);
    const [, , w, h] = svg.getAttribute('viewBox').split(' ').map(Number);
    const out = [];
    for (const e of holder.querySelectorAll('text, circle')) {
      const b = e.getBBox();
      if (b.x < 0 || b.y < 0 || b.x + b.width > w || b.y + b.height > h) out.push(`${e.tagName} "${e.textContent}" at ${b.x.toFixed(1)}–${(b.x + b.width).toFixed(1)} of ${w}`);
    }
    holder.remove();
    return out;
  }, await chart.getAttribute('src'));
  assert.deepEqual(outside, [], 'the chart draws nothing past its edges');
  await tap(page, 'EndGamePopup/VBoxPostGame/ExitRun');
  await shown(page, 'StartMenu/DailyPanel/DailyButton').waitFor();
}

// The panel's text once it matches: posts and the board arrive a moment after the run ends.
async function panelText(page, name, pattern) {
  try {
    await page.waitForFunction(([n, source]) => {
      const el = document.querySelector(`[data-path$="DailyPanel/${n}"]`);
      return el && new RegExp(source).test(el.textContent);
    }, [name, pattern.source], { timeout: 60000 });
  } catch (e) {
    const now = await page.locator(`[data-path$="DailyPanel/${name}"]`).first().textContent().catch(() => '(none)');
    throw new Error(`DailyPanel/${name} never matched ${pattern}: it says "${now}"`);
  }
  return textOf(page, `DailyPanel/${name}`);
}
const rankText = (page, pattern) => panelText(page, 'DailyRank', pattern);

// What the phone suite checks of a screen (reach, layout, axe-core), at each size in turn.
async function faultsAt(page, viewports) {
  const faults = [];
  for (const viewport of viewports) {
    await page.setViewportSize(viewport);
    for (const f of [...await unreachable(page), ...await layoutFaults(page), ...await axeFindings(page)]) faults.push(`${viewport.width}px: ${f}`);
  }
  return faults;
}

test('two players play the day’s run and meet on its board', async () => {
  const players = [];
  for (const [i, name] of ['DailyAda', 'DailyBo'].entries()) {
    // The second phone is held sideways.
    const { context, page, errors } = await phonePage(browser, { reducedMotion: 'reduce', ...(i ? { viewport: { width: 844, height: 390 } } : {}) });
    await openGame(page, server.url, `?seed=${11 + i}`);
    await signUp(page, `daily.challenge.player.${i}.${Date.now()}@example.com`, name);
    players.push({ context, page, errors, name });
  }
  const [ada, bo] = players;

  await playDaily(ada.page, 1);
  await panelText(ada.page, 'DailyStatus', /on today’s board/);
  assert.equal(await rankText(ada.page, /Your rank today: 1 of 1/), 'Your rank today: 1 of 1');
  assert.equal(await textOf(ada.page, 'DailyPanel/DailyStreak'), '1-day streak');
  // The streak sits in the panel, whole, over nothing else (not in a corner of the screen over the title bar).
  const [streak, panel] = await Promise.all(['DailyPanel/DailyStreak', 'StartMenu/DailyPanel'].map((p) => shown(ada.page, p).boundingBox()));
  assert.ok(streak.y >= panel.y && streak.y + streak.height <= panel.y + panel.height && streak.x >= panel.x && streak.x + streak.width <= panel.x + panel.width,
            `the streak ${JSON.stringify(streak)} inside its panel ${JSON.stringify(panel)}`);
  assert.match(await textOf(ada.page, 'DailyPanel/DailyButton'), /✓/);
  // Daily again, the day's run posted: the day's board with the player's entry, not a run that could not be posted.
  await tap(ada.page, 'StartMenu/DailyPanel/DailyButton');
  await shown(ada.page, 'DailyBoardPopup/DailyBoardYou').waitFor();
  assert.match(await textOf(ada.page, 'DailyBoardPopup/DailyBoardYou'), /^You posted today’s run: -?\$[\d,]+, rank 1 of 1\.$/);
  assert.match(await textOf(ada.page, 'DailyBoardPlaces/BoardPlace1'), /^1\. DailyAda .*\(you\)$/);
  assert.equal(await shown(ada.page, 'BaseCity/ButtonBar/ButtonTravel').count(), 0, 'no run started');
  assert.deepEqual(await faultsAt(ada.page, [PHONE.viewport]), []);
  await tap(ada.page, 'DailyBoardPopup/DailyBoardButtons/DailyBoardClose');
  await shown(ada.page, 'DailyBoardPopup').waitFor({ state: 'hidden' });
  assert.equal(await textOf(ada.page, 'StartMenu/MenuButtons/StartRunButton'), 'Start Run', 'nothing to continue');

  // The second player starts from another seed of the page: the day's run is the same for both.
  await playDaily(bo.page, 2, 5);
  await panelText(bo.page, 'DailyStatus', /on today’s board/);
  await rankText(bo.page, /Your rank today: 2 of 2/);
  const top = bo.page.locator('[data-path$="DailyPanel/DailyTop"] > [data-name^="DailyPlace"]:visible');
  assert.equal(await top.count(), 2);
  assert.match(await top.nth(0).textContent(), /^1\. DailyAda/);
  assert.match(await top.nth(1).textContent(), /^2\. DailyBo.*\(you\)$/);
  assert.doesNotMatch(await top.nth(0).textContent(), /\(you\)/);
  // The board of two, sideways and at 200 %.
  await tap(bo.page, 'StartMenu/DailyPanel/DailyButton');
  await shown(bo.page, 'DailyBoardPopup/DailyBoardYou').waitFor();
  assert.deepEqual(await faultsAt(bo.page, [{ width: 844, height: 390 }, { width: 195, height: 422 }]), []);
  await bo.page.setViewportSize({ width: 844, height: 390 });
  await tap(bo.page, 'DailyBoardPopup/DailyBoardButtons/DailyBoardClose');
  // Same travels, same day: the same score, the earlier post first.
  const score = (t) => t.replace(/^.*\$/, '').replace(/\s*\(you\)$/, '');
  assert.equal(score(await top.nth(0).textContent()), score(await top.nth(1).textContent()));

  // The first player's menu, shown again, has the second player on its board too.
  await tap(ada.page, 'StartMenu/MenuButtons/OptionsButton');
  await tap(ada.page, 'InfoBackButton');
  await shown(ada.page, 'StartMenu/DailyPanel/DailyButton').waitFor();
  await rankText(ada.page, /Your rank today: 1 of 2/);

  for (const p of players) {
    assert.deepEqual(p.errors.filter((e) => !/Failed to load resource/.test(e)), [], p.name);
    await p.context.close();
  }
});
