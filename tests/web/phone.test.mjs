// The game at every size a player brings, with touch: for every screen and popup met on the way from the
// login screen to the end of a run, each enabled control scrolls into view by what a finger can scroll
// and takes a tap; no figure breaks over lines, no caption spills out of its button, the page never
// scrolls sideways. On the first phone size axe-core checks every stop too.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { dismissPopups, headlessBinary, launch, openGame, phonePage, shown, startServer, tap } from './harness.mjs';
import { onlineTour, tour } from './tour.mjs';
import { SIZES, axeFindings, layoutFaults, unreachable } from './reach.mjs';


// Stops every walk must make, so that a broken step cannot pass by seeing less.
const MUST_SEE = ['login', 'sign-up', 'forgot-password', 'start-menu', 'quit-question', 'leaderboard', 'info', 'credits',
  'feedback', 'guide', 'guide-entry', 'profile', 'profile-titles', 'city', 'row-open', 'history-day-1', 'buy', 'sell', 'shark',
  'inbox-empty', 'travel', 'history', 'inbox-day-9', 'city-last-day', 'cash-out', 'end-of-run', 'after-the-run'];

let server, browser;
before(async () => {
  server = await startServer(['--outbox-page']);
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.stop();
});

describe('every screen and popup, at every size', () => {
  for (const size of SIZES) {
    const withAxe = size === SIZES[0];
    test(`${size.name}: every enabled control can be scrolled to and tapped${withAxe ? ', and axe finds nothing serious' : ''}`, async () => {
      const { context, page, errors } = await phonePage(browser, {
        viewport: size.viewport, deviceScaleFactor: size.deviceScaleFactor, reducedMotion: 'reduce',
      });
      const faults = [];
      const stops = [];
      await tour(page, server.url, async (name) => {
        stops.push(name);
        for (const f of [...await unreachable(page), ...await layoutFaults(page)]) faults.push(`${name}: ${f}`);
        if (withAxe) for (const f of await axeFindings(page)) faults.push(`${name}: ${f}`);
      });
      assert.deepEqual(MUST_SEE.filter((s) => !stops.includes(s)), [], 'the walk reached every screen');
      assert.deepEqual(faults, []);
      assert.deepEqual(errors, [], 'the console stayed free of errors');
      await context.close();
    });
  }
});

// The account's screens, met only signed in: the first phone size with axe-core, and 200 %.
describe('the online game, at two sizes', () => {
  for (const size of [SIZES[0], SIZES[4]]) {
    const withAxe = size === SIZES[0];
    test(`${size.name}: sign-up to sign-out, every control reachable${withAxe ? ', and axe finds nothing serious' : ''}`, async () => {
      const { context, page, errors } = await phonePage(browser, {
        viewport: size.viewport, deviceScaleFactor: size.deviceScaleFactor, reducedMotion: 'reduce',
      });
      const faults = [];
      const stops = [];
      await onlineTour(page, browser, server.url, async (name) => {
        stops.push(name);
        for (const f of [...await unreachable(page), ...await layoutFaults(page)]) faults.push(`${name}: ${f}`);
        if (withAxe) for (const f of await axeFindings(page)) faults.push(`${name}: ${f}`);
      });
      assert.deepEqual(stops, ['start-menu-signed-in', 'online', 'online-row-open', 'online-card', 'report', 'report-thanks',
        'profile-signed-in', 'sign-out-question', 'signed-out'], 'the walk reached every stop');
      assert.deepEqual(faults, []);
      assert.deepEqual(errors.filter((e) => !/Failed to load resource/.test(e)), [], 'the console stayed free of errors');
      await context.close();
    });
  }
});

// The page writes its numbers with its own writer (the chart's coordinates and labels, money, the threat
// prices); the native driver does not. The same kept run must show the same texts and draw the same
// chart in both, and the page's Continue must come back to the same city.
describe('the page and the headless driver agree', () => {
  const norm = (s) => s.replace(/\s+/g, ' ').trim();
  // Every shown node of the city and its popups: its own text, its whole text, or its drawn picture.
  const shownTexts = (page) => page.evaluate(() => {
    const out = {};
    for (const e of document.querySelectorAll('[data-path*="/BaseCity"]')) {
      if (!e.offsetParent && getComputedStyle(e).position !== 'fixed') continue;
      const own = [...e.childNodes].filter((c) => c.nodeType === 3).map((c) => c.textContent).join('');
      const img = e.querySelector(':scope > img[src^="data:"]');
      const mine = e.cloneNode(true);  // its text without that of the nodes inside it (a badge)
      for (const inner of mine.querySelectorAll('[data-path]')) inner.remove();
      const field = e.querySelector(':scope > input, :scope > textarea');
      out[e.getAttribute('data-path')] = img ? [img.src] : [field ? field.value : own, mine.textContent, e.textContent];
    }
    return out;
  });
  const keptRun = (page) => page.evaluate(() => {
    const f = Module.velquorFiles.files;
    const name = Object.keys(f).find((k) => /(^|\/)run\.json$/.test(k));
    return name && new TextDecoder().decode(f[name]);
  });
  // The driver's shown texts and pictures after `commands`, on a data folder holding the page's kept run.
  function driven(kept, commands) {
    const dir = mkdtempSync(join(tmpdir(), 'velquor-agree-'));
    try {
      writeFileSync(join(dir, 'run.json'), kept);
      const input = [{ cmd: 'continue' }, ...commands, { cmd: 'tree' }].map((c) => JSON.stringify(c)).join('\n') + '\n';
      const answers = execFileSync(headlessBinary(), ['--data-dir', dir, '--offline'], { input }).toString().trim().split('\n').map((l) => JSON.parse(l));
      assert.deepEqual(answers.filter((a) => !a.ok), [], 'the driver took every command');
      const out = {};
      const walk = (n) => {
        if (n.shown === false) return;
        if (n.texture?.startsWith('data:')) out[n.path] = n.texture;
        else if (typeof n.text === 'string' && n.text) out[n.path] = n.text;
        for (const c of n.children || []) walk(c);
      };
      walk(answers.at(-1).tree);
      return out;
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  }
  function differences(page, driver) {
    const diffs = [];
    let compared = 0;
    for (const [path, want] of Object.entries(driver)) {
      const got = page[path];
      if (!got) continue;
      compared++;
      if (!got.some((g) => norm(g) === norm(want))) diffs.push(`${path}: driver ${JSON.stringify(want.slice(0, 80))}, page ${JSON.stringify(got.map((g) => g.slice(0, 80)))}`);
    }
    return { compared, diffs };
  }

  test('a kept run: the city, the city after a reload, the end popup and its chart', async () => {
    const { context, page, errors } = await phonePage(browser, { viewport: SIZES[0].viewport, reducedMotion: 'reduce' });
    // A player's pace: a tap sooner at the same spot is a double tap the page swallows.
    const pace = () => page.waitForTimeout(400);
    const settle = async () => { await pace(); await dismissPopups(page); await page.waitForTimeout(1500); };
    await openGame(page, server.url, '?seed=7');
    await tap(page, 'Login/Buttons/ButtonSkipLogin');
    await pace();
    await dismissPopups(page);
    await tap(page, 'StartMenu/MenuButtons/StartRunButton');
    for (let day = 1; day <= 6; day++) {
      await pace();
      await dismissPopups(page);
      const row = await page.locator('.v-item_row:visible').first().getAttribute('data-path');
      await page.locator(`[data-path="${row}/Button"]`).tap();
      await page.locator(`[data-path="${row}/HBoxBuySell/${day % 2 ? 'ButtonBuy' : 'ButtonSell'}"]`).tap();
      await page.locator(`[data-path="${row}/PurchasePanel/HBoxSteppers/ButtonMax"]`).tap();
      const confirm = page.locator(`[data-path="${row}/PurchasePanel/HBoxButtons/ButtonConfirm"]`);
      await (await confirm.isEnabled() ? confirm : page.locator(`[data-path="${row}/PurchasePanel/HBoxButtons/ButtonClose"]`)).tap();
      await pace();
      await dismissPopups(page);
      await tap(page, 'ButtonBar/ButtonTravel');
      await tap(page, `TravelPopup/TravelGrid/TravelButton${(day % 3) + 1}`);
    }
    await settle();
    const city = await shownTexts(page);
    const kept = await keptRun(page);
    assert.ok(kept, 'the page kept the run');
    const atCity = differences(city, driven(kept, []));
    assert.ok(atCity.compared > 30, `the city's texts were compared (${atCity.compared})`);
    assert.deepEqual(atCity.diffs, [], 'the city on day 7');

    await page.reload();
    await page.waitForFunction(() => document.body.classList.contains('is-ready'));
    await tap(page, 'Login/Buttons/ButtonSkipLogin');
    await pace();
    await dismissPopups(page);
    await tap(page, 'StartMenu/MenuButtons/StartRunButton');
    await shown(page, 'BaseCity/ButtonBar/ButtonTravel').waitFor();
    await pace();
    // Each node's own text (a node's whole text also holds the hidden parts a fresh page has not built yet).
    const own = (texts) => Object.fromEntries(Object.entries(texts).map(([p, t]) => [p, t.slice(0, 2)]));
    assert.deepEqual(own(await shownTexts(page)), own(city), 'Continue comes back to the same city');

    await page.keyboard.press('L');
    await settle();
    const last = await keptRun(page);
    await tap(page, 'ButtonBar/ButtonFinish');
    await tap(page, 'CashOutPopup/CashOutButtons/CashOutConfirm');
    await shown(page, 'EndGamePopup/RunChart').waitFor();
    await pace();
    const end = differences(await shownTexts(page),
      driven(last, [{ cmd: 'press', path: 'ButtonBar/ButtonFinish' }, { cmd: 'press', path: 'CashOutPopup/CashOutButtons/CashOutConfirm' }]));
    assert.ok(Object.keys(await shownTexts(page)).some((p) => p.endsWith('EndGamePopup/RunChart')), 'the chart is shown');
    assert.ok(end.compared > 30, `the end's texts were compared (${end.compared})`);
    assert.deepEqual(end.diffs, [], 'the end popup and its chart');
    assert.deepEqual(errors, [], 'the console stayed free of errors');
    await context.close();
  });
});
