// The web client played as a player would: a phone-sized touch page in Chromium against velquor-cloud
// serving the built client. Controls are found by the names the game gives them (data-path).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  control, dismissPopups, exists, launch, money, openGame, phonePage, shown, startServer, tap, textOf, topPopup,
} from './harness.mjs';

let server, browser;
before(async () => {
  server = await startServer();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.stop();
});

// Every page of a test starts a fresh profile (its own IndexedDB and service worker).
async function fresh(query = '?seed=7') {
  const p = await phonePage(browser, { reducedMotion: 'reduce' });
  await openGame(p.page, server.url, query);
  return p;
}

// From a fresh start to the city screen, through the login screen and the start menu when they exist.
async function toCity(page) {
  if (await shown(page, 'ButtonSkipLogin').isVisible().catch(() => false)) {
    await tap(page, 'ButtonSkipLogin');
    await dismissPopups(page);
  }
  if (await exists(page, 'StartRunButton')) await tap(page, 'StartRunButton');
  await shown(page, 'BaseCity/ButtonBar/ButtonTravel').waitFor();
}

async function travel(page, times) {
  for (let i = 0; i < times; i++) {
    await tap(page, 'ButtonBar/ButtonTravel');
    await tap(page, 'TravelGrid/TravelButton1');
    await dismissPopups(page);
  }
}

function noErrors(errors) {
  assert.deepEqual(errors, [], 'the console stayed free of errors');
}

describe('start-up', () => {
  test('shows a first screen that fits a phone, with every element named', async () => {
    const { context, page, errors } = await fresh();
    const facts = await page.evaluate(() => {
      const named = [...document.querySelectorAll('#app [data-name]')];
      const shownButtons = [...document.querySelectorAll('#app button, #app input')].filter((b) => b.offsetParent);
      return {
        named: named.length,
        unnamedPaths: named.filter((e) => !e.getAttribute('data-path')).length,
        duplicatePaths: named.length - new Set(named.map((e) => e.getAttribute('data-path'))).size,
        horizontalScroll: document.scrollingElement.scrollWidth > window.innerWidth,
        smallTargets: shownButtons.filter((b) => b.getBoundingClientRect().height < 44).map((b) => b.closest('[data-name]').getAttribute('data-path')),
        smallText: [...document.querySelectorAll('#app .c-label, #app .c-button')].filter((e) => e.offsetParent &&
          parseFloat(getComputedStyle(e).fontSize) < 16 && !e.matches('.v-badge')).map((e) => e.getAttribute('data-path')),
        anyShown: named.some((e) => e.offsetParent && e.matches('button')),
      };
    });
    assert.ok(facts.named > 20, 'the control tree is mirrored');
    assert.equal(facts.unnamedPaths, 0);
    assert.equal(facts.duplicatePaths, 0, 'every path names one element');
    assert.equal(facts.horizontalScroll, false);
    assert.deepEqual(facts.smallTargets, []);
    assert.deepEqual(facts.smallText, []);
    assert.ok(facts.anyShown, 'a screen with something to tap is in front');
    noErrors(errors);
    await context.close();
  });

  test('texts from the game go in as text, never as mark-up', async () => {
    const { context, page, errors } = await fresh();
    // A field's text is the player's own: type mark-up and make sure no element was made of it.
    const field = page.locator('#app input[type=text]:visible, #app input[type=email]:visible').first();
    if (await field.count()) {
      await field.fill('<img src=x onerror="window.__owned=1">');
      await page.waitForTimeout(50);
      assert.equal(await page.evaluate(() => window.__owned === 1 || !!document.querySelector('#app img[src="x"]')), false);
    }
    const spans = await page.locator('#app .c-rich span[style]').evaluateAll((ss) => ss.map((s) => s.style.color));
    for (const c of spans) assert.match(c, /^rgba?\(/);
    noErrors(errors);
    await context.close();
  });
});

describe('a run', () => {
  test('the rows show how each price moved since yesterday, from day 2 on', async () => {
    const { context, page, errors } = await fresh();
    await toCity(page);
    const changes = () => page.locator('.v-item_row:visible [data-name="Change"]').evaluateAll((ls) => ls.map((l) => ({
      text: l.textContent.trim(), shown: l.getClientRects().length > 0 && getComputedStyle(l).display !== 'none',
    })));
    assert.deepEqual((await changes()).filter((c) => c.shown), [], 'day 1 has no column of changes');
    await travel(page, 1);
    const moved = (await changes()).filter((c) => c.text);
    assert.ok(moved.length > 0 && moved.every((c) => /^[▲▼] [\d,]+$/.test(c.text)), JSON.stringify(moved));
    assert.deepEqual(moved.filter((c) => !c.shown), [], 'every change is on screen beside its price');
    noErrors(errors);
    await context.close();
  });

  test('starts, buys and sells with the slider', async () => {
    const { context, page, errors } = await fresh();
    await toCity(page);
    assert.equal(await textOf(page, 'BaseCity/TopBar/DayRow/CurrentDay'), '1');
    const cash0 = money(await textOf(page, 'TopBar/MoneyRow/CashAmount'));

    const row = page.locator('.v-item_row:visible').first();
    const rowPath = await row.getAttribute('data-path');
    const price = money(await page.locator(`[data-path="${rowPath}/HBoxItemInfo/Price"]`).textContent());
    await page.locator(`[data-path="${rowPath}/Button"]`).tap();
    await page.locator(`[data-path="${rowPath}/HBoxBuySell/ButtonBuy"]`).tap();
    assert.equal(await topPopup(page), `${rowPath}/PurchasePanel`);
    const slider = page.locator(`[data-path="${rowPath}/PurchasePanel/QuantitySlider"] input`);
    await slider.fill('10');
    assert.match(await page.locator(`[data-path="${rowPath}/PurchasePanel/Price"]`).textContent(), /10/);
    await page.locator(`[data-path="${rowPath}/PurchasePanel/HBoxButtons/ButtonConfirm"]`).tap();
    assert.equal(await page.locator(`[data-path="${rowPath}/HBoxItemInfo/Quantity"]`).textContent(), '10');
    assert.equal(money(await textOf(page, 'TopBar/MoneyRow/CashAmount')), cash0 - 10 * price);

    const cover = page.locator(`[data-path="${rowPath}/Button"]`);
    if (await cover.isVisible()) await cover.tap();
    await page.locator(`[data-path="${rowPath}/HBoxBuySell/ButtonSell"]`).tap();
    await slider.fill('4');
    await page.locator(`[data-path="${rowPath}/PurchasePanel/HBoxButtons/ButtonConfirm"]`).tap();
    assert.equal(await page.locator(`[data-path="${rowPath}/HBoxItemInfo/Quantity"]`).textContent(), '6');
    assert.equal(money(await textOf(page, 'TopBar/MoneyRow/CashAmount')), cash0 - 6 * price);
    noErrors(errors);
    await context.close();
  });

  test('the back gesture closes the popup in front and keeps the page', async () => {
    const { context, page, errors } = await fresh();
    await toCity(page);
    await tap(page, 'ButtonBar/ButtonTravel');
    assert.match(await topPopup(page), /TravelPopup$/);
    const url = page.url();
    await page.goBack();
    await page.waitForFunction(() => !document.querySelector('[data-name="TravelPopup"]:not([hidden])'));
    assert.equal(await topPopup(page), null);
    assert.equal(page.url(), url, 'the page stayed where it was');
    assert.equal(await page.evaluate(() => history.state && history.state.velquor), 'top', 'the back entry is in place again');
    // And again: the next back still reaches the game rather than leaving it.
    await tap(page, 'ButtonBar/ButtonShark');
    await page.goBack();
    await page.waitForFunction(() => !document.querySelector('[data-name="SharkPanel"]:not([hidden])'));
    assert.equal(page.url(), url);
    noErrors(errors);
    await context.close();
  });

  test('travels to day 30, cashes out, and keeps the high score after a reload', async (t) => {
    const { context, page, errors } = await fresh();
    await toCity(page);
    if (!(await exists(page, 'CashOutPopup'))) {
      t.skip('the cash-out and end popup are not in this build yet');
      await context.close();
      return;
    }
    // The developer key for cash, so that the run ends with a score worth keeping.
    await page.keyboard.press('3');
    await travel(page, 29);
    assert.equal(await textOf(page, 'TopBar/DayRow/CurrentDay'), '30');
    assert.equal(await shown(page, 'ButtonBar/ButtonTravel').count(), 0, 'Travel gives way to Finish on the last day');

    await tap(page, 'ButtonBar/ButtonFinish');
    assert.match(await topPopup(page), /CashOutPopup$/);
    assert.match(await textOf(page, 'CashOutPopup/LabelCashOutMessage'), /Cash Out total: \$/);
    await tap(page, 'CashOutPopup/CashOutButtons/CashOutConfirm');
    assert.match(await topPopup(page), /EndGamePopup$/);
    assert.equal(await textOf(page, 'EndGamePopup/LabelEndTitle'), "Let's Go!!!");
    await shown(page, 'EndGamePopup/VBoxEndRun/LineEditRunName').locator('input').fill('Thumb Test');
    await tap(page, 'EndGamePopup/VBoxEndRun/ButtonEndRun');
    await shown(page, 'EndGamePopup/VBoxPostGame/ExitRun').waitFor();
    await tap(page, 'EndGamePopup/VBoxPostGame/ExitRun');

    await page.reload();
    await page.waitForFunction(() => document.body.classList.contains('is-ready'));
    if (await shown(page, 'ButtonSkipLogin').isVisible().catch(() => false)) {
      await tap(page, 'ButtonSkipLogin');
      await dismissPopups(page);
    }
    await tap(page, 'StartMenu/MenuButtons/LeaderboardsButton');
    const rows = page.locator('[data-path*="HighScoresContainer/"][data-name="UserName"]');
    await rows.first().waitFor();
    assert.deepEqual(await rows.allTextContents(), ['Thumb Test']);
    assert.equal(await control(page, 'LocalScroll/NoLocalRuns').isVisible(), false, 'a row in the list hides the note');
    noErrors(errors);
    await context.close();
  });
});

describe('empty lists', () => {
  test('say what fills them until something does', async () => {
    const { context, page, errors } = await fresh();
    if (await shown(page, 'ButtonSkipLogin').isVisible().catch(() => false)) {
      await tap(page, 'ButtonSkipLogin');
      await dismissPopups(page);
    }
    await tap(page, 'StartMenu/MenuButtons/LeaderboardsButton');
    const note = 'No runs yet. A run that ends in profit lands here.';
    assert.equal(await textOf(page, 'LocalScroll/NoLocalRuns'), note);
    await tap(page, 'LeaderBoardMenu/ButtonRow/BackButton');
    await toCity(page);
    await tap(page, 'ButtonBar/ButtonMessage');
    assert.equal(await textOf(page, 'MessagesScroll/EmptyInbox'), 'No messages. Word gets around once you start moving.');
    await tap(page, 'MessagesCloseButton');
    await travel(page, 2);
    await tap(page, 'ButtonBar/ButtonMessage');
    await page.locator('[data-path$="/MessagesVBox"] > :not([hidden])').first().waitFor();
    assert.equal(await control(page, 'MessagesScroll/EmptyInbox').isVisible(), false, 'a message in the list hides the note');
    await page.goBack();
    // A run that ends in debt is not listed: the note must still be true after one.
    await page.keyboard.press('L');
    await tap(page, 'ButtonBar/ButtonFinish');
    await tap(page, 'CashOutPopup/CashOutButtons/CashOutConfirm');
    await tap(page, 'EndGamePopup/VBoxEndRun/ButtonEndRun');
    await tap(page, 'EndGamePopup/VBoxPostGame/ExitRun');
    await tap(page, 'StartMenu/MenuButtons/LeaderboardsButton');
    assert.equal(await textOf(page, 'LocalScroll/NoLocalRuns'), note);
    noErrors(errors);
    await context.close();
  });
});

describe('a page closed at once', () => {
  test('keeps the score row that End Run wrote', async () => {
    let { context, page, errors } = await fresh('?seed=8');
    await toCity(page);
    // The developer keys: cash worth a row, then the last day.
    await page.keyboard.press('3');
    await page.keyboard.press('L');
    await tap(page, 'ButtonBar/ButtonFinish');
    await tap(page, 'CashOutPopup/CashOutButtons/CashOutConfirm');
    await shown(page, 'EndGamePopup/VBoxEndRun/LineEditRunName').locator('input').fill('Gone Fast');
    await tap(page, 'EndGamePopup/VBoxEndRun/ButtonEndRun');
    // No wait for anything after the tap: the tab closes, and the game is opened again in a new one.
    await page.close({ runBeforeUnload: false });
    const again = await context.newPage();
    again.on('pageerror', (e) => errors.push(String(e)));
    await openGame(again, server.url, '?seed=8');
    page = again;
    if (await shown(page, 'ButtonSkipLogin').isVisible().catch(() => false)) {
      await tap(page, 'ButtonSkipLogin');
      await dismissPopups(page);
    }
    await tap(page, 'StartMenu/MenuButtons/LeaderboardsButton');
    const rows = page.locator('[data-path*="HighScoresContainer/"][data-name="UserName"]');
    await rows.first().waitFor();
    assert.deepEqual(await rows.allTextContents(), ['Gone Fast']);
    noErrors(errors);
    await context.close();
  });
});

describe('the saved files', () => {
  // Kept in IndexedDB as Emscripten's IndexedDB file system kept them, so that no earlier version's
  // saves are lost: one record { timestamp, mode, contents } per path under '/velquor'.
  const SCORES = '/velquor/saveld.json';
  const records = (page) => page.evaluate(() => new Promise((resolve, reject) => {
    const req = indexedDB.open('/velquor');
    req.onsuccess = () => {
      const tx = req.result.transaction(['FILE_DATA'], 'readonly');
      const all = {};
      tx.objectStore('FILE_DATA').openCursor().onsuccess = (ev) => {
        const c = ev.target.result;
        if (!c) return;
        const v = c.value;
        all[c.key] = { mode: v.mode, dated: v.timestamp instanceof Date, text: v.contents && new TextDecoder().decode(v.contents) };
        c.continue();
      };
      tx.oncomplete = () => { req.result.close(); resolve(all); };
      tx.onerror = () => reject(tx.error);
    };
    req.onerror = () => reject(req.error);
  }));

  test('a score is kept in that form, and a save in that form is read, leftovers of a save cut short removed', async () => {
    let { context, page, errors } = await fresh('?seed=8');
    await toCity(page);
    await page.keyboard.press('3');
    await page.keyboard.press('L');
    await tap(page, 'ButtonBar/ButtonFinish');
    await tap(page, 'CashOutPopup/CashOutButtons/CashOutConfirm');
    await shown(page, 'EndGamePopup/VBoxEndRun/LineEditRunName').locator('input').fill('New Save');
    await tap(page, 'EndGamePopup/VBoxEndRun/ButtonEndRun');
    // Once IndexedDB has the write, its localStorage copy goes.
    await page.waitForFunction(() => localStorage.getItem('velquor-pending:saveld.json') === null);
    const kept = (await records(page))[SCORES];
    assert.ok(kept && kept.dated && (kept.mode & 0o170000) === 0o100000, 'a regular file with its time');
    assert.match(kept.text, /"user_name":"New Save"/);

    // The same file as an earlier version left it, beside its folder's record and a temporary of a cut-short save.
    await page.evaluate(({ path, text }) => new Promise((resolve, reject) => {
      const req = indexedDB.open('/velquor');
      req.onsuccess = () => {
        const tx = req.result.transaction(['FILE_DATA'], 'readwrite');
        const store = tx.objectStore('FILE_DATA');
        const now = new Date();
        store.put({ timestamp: now, mode: 16895 }, '/velquor');
        store.put({ timestamp: now, mode: 33206, contents: new TextEncoder().encode(text) }, path);
        store.put({ timestamp: now, mode: 33206, contents: new TextEncoder().encode('half') }, '/velquor/.saveld.json.tmp');
        tx.oncomplete = () => { req.result.close(); resolve(); };
        tx.onerror = () => reject(tx.error);
      };
      req.onerror = () => reject(req.error);
    }), { path: SCORES, text: kept.text.replace('New Save', 'Old Save') });
    await page.close({ runBeforeUnload: false });
    page = await context.newPage();
    page.on('pageerror', (e) => errors.push(String(e)));
    await openGame(page, server.url, '?seed=8');
    if (await shown(page, 'ButtonSkipLogin').isVisible().catch(() => false)) {
      await tap(page, 'ButtonSkipLogin');
      await dismissPopups(page);
    }
    await tap(page, 'StartMenu/MenuButtons/LeaderboardsButton');
    const rows = page.locator('[data-path*="HighScoresContainer/"][data-name="UserName"]');
    await rows.first().waitFor();
    assert.deepEqual(await rows.allTextContents(), ['Old Save']);
    await page.waitForFunction(() => localStorage.getItem('velquor-removed:.saveld.json.tmp') === null);
    assert.equal((await records(page))['/velquor/.saveld.json.tmp'], undefined, 'the temporary is gone');
    noErrors(errors);
    await context.close();
  });

  test('an unreadable score file is set aside under a free name, never over one set aside before', async () => {
    let { context, page, errors } = await fresh('?seed=8');
    await toCity(page);
    await page.evaluate(() => new Promise((resolve, reject) => {
      const req = indexedDB.open('/velquor');
      req.onsuccess = () => {
        const tx = req.result.transaction(['FILE_DATA'], 'readwrite');
        const store = tx.objectStore('FILE_DATA');
        const file = (text) => ({ timestamp: new Date(), mode: 33206, contents: new TextEncoder().encode(text) });
        store.put(file('garbage\n'), '/velquor/saveld.json');
        store.put(file('set aside before'), '/velquor/saveld.json.unreadable');
        tx.oncomplete = () => { req.result.close(); resolve(); };
        tx.onerror = () => reject(tx.error);
      };
      req.onerror = () => reject(req.error);
    }));
    await page.close({ runBeforeUnload: false });
    page = await context.newPage();
    page.on('pageerror', (e) => errors.push(String(e)));
    await openGame(page, server.url, '?seed=8');
    let kept = {};
    for (let i = 0; i < 100 && !kept['/velquor/saveld.json.unreadable.2']; i++) {
      await page.waitForTimeout(50);
      kept = await records(page);
    }
    assert.equal(kept['/velquor/saveld.json.unreadable.2']?.text, 'garbage\n', 'moved whole to the next free name');
    assert.equal(kept['/velquor/saveld.json.unreadable'].text, 'set aside before');
    noErrors(errors);
    await context.close();
  });
});

describe('a run kept', () => {
  test('a tab closed mid-run comes back on Continue where the run stood', async () => {
    let { context, page, errors } = await fresh('?seed=7');
    await toCity(page);
    const row = page.locator('.v-item_row:visible').first();
    const rowPath = await row.getAttribute('data-path');
    await page.locator(`[data-path="${rowPath}/Button"]`).tap();
    await page.locator(`[data-path="${rowPath}/HBoxBuySell/ButtonBuy"]`).tap();
    await page.locator(`[data-path="${rowPath}/PurchasePanel/QuantitySlider"] input`).fill('7');
    await page.locator(`[data-path="${rowPath}/PurchasePanel/HBoxButtons/ButtonConfirm"]`).tap();
    await travel(page, 2);
    const seen = async (p) => ({
      day: await textOf(p, 'BaseCity/TopBar/DayRow/CurrentDay'),
      cash: await textOf(p, 'TopBar/MoneyRow/CashAmount'),
      debt: await textOf(p, 'TopBar/MoneyRow/DebtAmount'),
      district: await textOf(p, 'BaseDistrict/DistrictName'),
      held: (await p.locator(`[data-path="${rowPath}/HBoxItemInfo/Quantity"]`).textContent()).trim(),
      prices: await p.locator('.v-item_row:visible [data-path$="/HBoxItemInfo/Price"]').allTextContents(),
      travel: await (async () => {
        await tap(p, 'ButtonBar/ButtonTravel');
        const names = await p.locator('[data-path$="TravelGrid"] button:visible').allTextContents();
        await tap(p, 'TravelPopup/ButtonClose');
        return names;
      })(),
    });
    const before = await seen(page);
    assert.equal(before.day, '3');
    // Closed at once, as a phone kills a browser in the background: nothing waits for IndexedDB.
    await page.close({ runBeforeUnload: false });
    page = await context.newPage();
    page.on('pageerror', (e) => errors.push(String(e)));
    await openGame(page, server.url, '?seed=7');
    if (await shown(page, 'ButtonSkipLogin').isVisible().catch(() => false)) {
      await tap(page, 'ButtonSkipLogin');
      await dismissPopups(page);
    }
    assert.equal(await textOf(page, 'StartMenu/MenuButtons/StartRunButton'), 'Continue');
    await tap(page, 'StartMenu/MenuButtons/StartRunButton');
    await shown(page, 'BaseCity/ButtonBar/ButtonTravel').waitFor();
    assert.deepEqual(await seen(page), before);
    await travel(page, 1);
    assert.equal(await textOf(page, 'BaseCity/TopBar/DayRow/CurrentDay'), '4', 'and the run goes on');
    noErrors(errors);
    await context.close();
  });
});

describe('the run kept once a burst of taps is over', () => {
  test('a quick buy and travel write the run once, and a buy made just before the tab closes is kept', async () => {
    let { context, page, errors } = await fresh('?seed=7');
    await toCity(page);
    const rowPath = await page.locator('.v-item_row:visible').first().getAttribute('data-path');
    // Every write of the kept run leaves its copy in localStorage first (the tab may close before IndexedDB has it).
    await page.evaluate(() => {
      window.runWrites = 0;
      const set = Storage.prototype.setItem;
      Storage.prototype.setItem = function (key, value) {
        if (key === 'velquor-pending:run.json') window.runWrites++;
        return set.call(this, key, value);
      };
    });
    // Taps in one go, as a quick thumb makes them: buy 7, travel.
    const buy = (units) => page.evaluate(({ row, units }) => {
      const at = (p) => document.querySelector(`[data-path="${p}"]`);
      at(`${row}/Button`).click();
      at(`${row}/HBoxBuySell/ButtonBuy`).click();
      const slider = at(`${row}/PurchasePanel/QuantitySlider`).querySelector('input');
      slider.value = String(units);
      slider.dispatchEvent(new Event('input', { bubbles: true }));
      at(`${row}/PurchasePanel/HBoxButtons/ButtonConfirm`).click();
    }, { row: rowPath, units });
    await buy(7);
    await page.evaluate(() => {
      document.querySelector('[data-path$="ButtonBar/ButtonTravel"]').click();
      document.querySelector('[data-path$="TravelGrid/TravelButton1"]').click();
    });
    assert.equal(await page.evaluate(() => window.runWrites), 0, 'nothing is written while the taps go on');
    await page.waitForFunction(() => window.runWrites > 0, null, { timeout: 10000 });
    await new Promise((r) => setTimeout(r, 1500));
    assert.equal(await page.evaluate(() => window.runWrites), 1, 'the burst is written once');
    await dismissPopups(page);
    const held = async (p) => (await p.locator(`[data-path="${rowPath}/HBoxItemInfo/Quantity"]`).textContent()).trim();
    const before = { held: await held(page), cash: await textOf(page, 'TopBar/MoneyRow/CashAmount') };
    await buy(3);
    const after = { held: await held(page), cash: await textOf(page, 'TopBar/MoneyRow/CashAmount') };
    assert.notDeepEqual(after, before, 'the second buy went through');
    // Closed straight after the buy, before the burst is over.
    await page.close({ runBeforeUnload: false });
    page = await context.newPage();
    page.on('pageerror', (e) => errors.push(String(e)));
    await openGame(page, server.url, '?seed=7');
    if (await shown(page, 'ButtonSkipLogin').isVisible().catch(() => false)) {
      await tap(page, 'ButtonSkipLogin');
      await dismissPopups(page);
    }
    await tap(page, 'StartMenu/MenuButtons/StartRunButton');
    await shown(page, 'BaseCity/ButtonBar/ButtonTravel').waitFor();
    assert.deepEqual({ held: await held(page), cash: await textOf(page, 'TopBar/MoneyRow/CashAmount') }, after);
    noErrors(errors);
    await context.close();
  });
});

describe('offline', () => {
  test('a reload with no network still starts and plays', async () => {
    const { context, page, errors } = await fresh();
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(() => !!navigator.serviceWorker.controller || location.reload(), null, { timeout: 5000 }).catch(() => {});
    await page.reload();
    await page.waitForFunction(() => !!navigator.serviceWorker.controller);
    await context.setOffline(true);
    await page.reload();
    await page.waitForFunction(() => document.body.classList.contains('is-ready'));
    await toCity(page);
    await travel(page, 1);
    assert.equal(await textOf(page, 'TopBar/DayRow/CurrentDay'), '2');
    // The game probing for its web site while offline is expected; nothing else may complain.
    noErrors(errors.filter((e) => !/net::ERR_INTERNET_DISCONNECTED|Failed to load resource/.test(e)));
    await context.close();
  });
});
