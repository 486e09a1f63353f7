// The game by touch and by screen-reader semantics and keyboard: taps land where the player aimed (a
// double tap never reaches what a popup covered, a picture inside a button presses it), and every control
// has a name, dialogs are labelled and hold the focus, fields say what they are, tabs are tabs.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { control, dismissPopups, launch, openGame, phonePage, shown, startServer, tap, topPopup } from './harness.mjs';
import { axeFindings } from './reach.mjs';

let server, browser;
before(async () => {
  server = await startServer();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.stop();
});

async function fresh() {
  const p = await phonePage(browser, { reducedMotion: 'reduce' });
  await openGame(p.page, server.url, '?seed=7');
  return p;
}
async function toStartMenu(page) {
  await tap(page, 'ButtonSkipLogin');
  await dismissPopups(page);
}
async function toCity(page) {
  await toStartMenu(page);
  await tap(page, 'StartMenu/MenuButtons/StartRunButton');
  await shown(page, 'BaseCity/ButtonBar/ButtonTravel').waitFor();
}
// Two taps at one spot, as fast as a thumb does them.
async function doubleTap(page, locator) {
  const box = await locator.boundingBox();
  const x = box.x + box.width / 2, y = box.y + box.height / 2;
  await page.touchscreen.tap(x, y);
  await page.waitForTimeout(60);
  await page.touchscreen.tap(x, y);
  await page.waitForTimeout(100);
}
const firstRow = (page) => page.locator('.v-item_row:visible').first().getAttribute('data-path');

// After the first tap closed its popup: the city in front as it was, no popup, no other row opened.
async function nothingElsePressed(page, openRow) {
  assert.equal(await topPopup(page), null, 'no popup opened');
  assert.equal(await shown(page, 'BaseCity/ButtonBar/ButtonMenu').isVisible(), true, 'still in the run');
  const open = await page.locator('[data-name="HBoxBuySell"]:visible').evaluateAll((rows) => rows.map((r) => r.getAttribute('data-path')));
  assert.deepEqual(open.filter((p) => !openRow || !p.startsWith(openRow + '/')), [], 'no other row opened');
}

describe('taps land where the player aimed', () => {
  // A double tap on the button that closes a popup, for each popup whose closing uncovers a button.
  const cases = [
    ['Confirm in the buy panel, over the button bar', async (page) => {
      const row = await firstRow(page);
      await page.locator(`[data-path="${row}/Button"]`).tap();
      await page.locator(`[data-path="${row}/HBoxBuySell/ButtonBuy"]`).tap();
      return page.locator(`[data-path="${row}/PurchasePanel/HBoxButtons/ButtonConfirm"]`);
    }, nothingElsePressed],
    ['Close in the travel popup', async (page) => {
      await tap(page, 'ButtonBar/ButtonTravel');
      return shown(page, 'TravelPopup/ButtonClose');
    }, nothingElsePressed],
  ];
  for (const [what, open, check] of cases) {
    test(`a double tap on ${what} stops at the first tap`, async () => {
      const { context, page, errors } = await fresh();
      await toCity(page);
      const target = await open(page);
      await doubleTap(page, target);
      await check(page, await firstRow(page));
      assert.deepEqual(errors, []);
      await context.close();
    });
  }

  test('two taps in a row at different spots both count', async () => {
    const { context, page } = await fresh();
    await toCity(page);
    await tap(page, 'ButtonBar/ButtonTravel');
    await shown(page, 'TravelPopup/ButtonClose').tap();
    await tap(page, 'ButtonBar/ButtonShark');
    assert.match(await topPopup(page), /SharkPanel$/);
    await context.close();
  });

  test('a tap straight after Start Run, where Start Run was, opens the row the city put there', async () => {
    // At 200 % zoom the first row lies where Start Run was; starting a run builds popups hidden, which
    // closes nothing the player saw.
    const { context, page, errors } = await fresh();
    await page.setViewportSize({ width: 195, height: 422 });
    await toStartMenu(page);
    await page.waitForTimeout(400);
    const start = await shown(page, 'StartMenu/MenuButtons/StartRunButton').boundingBox();
    const x = start.x + start.width / 2, y = start.y + start.height / 2;
    await page.touchscreen.tap(x, y);
    await page.touchscreen.tap(x, y);
    const row = await firstRow(page);
    assert.equal(await page.evaluate(({ x, y }) => document.elementFromPoint(x, y).closest('.v-item_row').getAttribute('data-path'), { x, y }), row, 'the row is under the spot');
    await shown(page, `${row}/HBoxBuySell/ButtonBuy`).waitFor({ timeout: 2000 });
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a tap on the picture inside a button presses the button', async () => {
    const { context, page } = await fresh();
    await toStartMenu(page);
    await shown(page, 'TitleBar/ProfileButton/ProfileIcon').tap();
    await shown(page, 'UserProfile/ProfileFooter/ButtonUPBack').waitFor();
    const before = await shown(page, 'UserProfile/ProfileHeader/ProfilePicture').locator('img').getAttribute('src');
    await shown(page, 'AvatarsGrid/IconButton3/Icon').tap();
    const after = await shown(page, 'UserProfile/ProfileHeader/ProfilePicture').locator('img').getAttribute('src');
    assert.notEqual(after, before, 'the avatar picked by its picture');
    await context.close();
  });
});

describe('screen readers and keyboards', () => {
  test('fields have labels; e-mail fields are e-mail fields; the password rules read as text', async () => {
    const { context, page } = await fresh();
    const email = page.getByRole('textbox', { name: 'Email' });
    assert.equal(await email.getAttribute('type'), 'email');
    assert.equal(await email.getAttribute('autocomplete'), 'email');
    assert.equal(await page.getByLabel('Password', { exact: true }).getAttribute('type'), 'password');
    await tap(page, 'Login/Buttons/ButtonSignup');
    for (const rule of ['At least 8 characters', 'Letters and numbers', 'Passwords match']) {
      assert.equal(await page.getByText(rule, { exact: true }).isVisible(), true, `"${rule}" is shown`);
      assert.equal(await page.getByRole('checkbox', { name: rule }).count(), 1, `the box is named "${rule}"`);
    }
    await context.close();
  });

  test('the title bar comes first; a popup takes the focus, keeps it and gives it back', async () => {
    const { context, page } = await fresh();
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => !!document.activeElement.closest('.v-title_bar')), true, 'Tab starts at the title bar');
    await toCity(page);

    await shown(page, 'ButtonBar/ButtonTravel').focus();
    await page.keyboard.press('Enter');
    const dialog = page.getByRole('dialog', { name: 'Where to, boss?' });
    await dialog.waitFor();
    assert.equal(await page.evaluate(() => !!document.activeElement.closest('[data-name="TravelPopup"]')), true, 'focus moved in');
    for (let i = 0; i < 12; i++) await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => !!document.activeElement.closest('[data-name="TravelPopup"]')), true, 'and stays in');
    await page.keyboard.press('Shift+Tab');
    assert.equal(await page.evaluate(() => !!document.activeElement.closest('[data-name="TravelPopup"]')), true);
    await shown(page, 'TravelPopup/ButtonClose').focus();
    await page.keyboard.press('Enter');
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('data-name')), 'ButtonTravel', 'and back where it was');
    await context.close();
  });

  test('rows, tabs, guide entries and the slider say what they are', async () => {
    const { context, page } = await fresh();
    await toStartMenu(page);
    await tap(page, 'StartMenu/MenuButtons/LeaderboardsButton');
    const local = page.getByRole('tab', { name: 'Local' });
    assert.equal(await local.getAttribute('aria-selected'), 'true');
    await local.focus();
    await page.keyboard.press('ArrowRight');
    const online = page.getByRole('tab', { name: 'Online' });
    await page.waitForFunction(() => document.activeElement?.getAttribute('aria-selected') === 'true' && document.activeElement.textContent === 'Online');
    assert.equal(await online.getAttribute('aria-selected'), 'true');
    assert.equal(await page.getByRole('tabpanel', { name: 'Online' }).count(), 1);
    await tap(page, 'LeaderBoardMenu/ButtonRow/BackButton');

    await tap(page, 'TitleBar/InfoButton');
    const entry = shown(page, 'EntryMarket/Panel/EntryBox/EntryButton');
    assert.equal(await entry.getAttribute('aria-expanded'), 'false');
    await entry.tap();
    assert.equal(await entry.getAttribute('aria-expanded'), 'true');
    // The opened text keeps off its frame's border, as the heading above it does.
    const inset = await page.evaluate(() => {
      const body = [...document.querySelectorAll('[data-path$="EntryMarket/Panel/EntryBox/EntryBody"]')].find((e) => e.offsetParent);
      const frame = body.closest('[data-name="Panel"]').getBoundingClientRect();
      const range = document.createRange();
      range.selectNodeContents(body);
      const text = range.getBoundingClientRect();
      return Math.min(text.left - frame.left, frame.right - text.right, frame.bottom - text.bottom);
    });
    assert.ok(inset >= 8, `the guide's text is ${inset.toFixed(1)} px from its frame`);
    await tap(page, 'Velqipedia/VelqipediaHeader/VelqipediaBack');

    await tap(page, 'StartMenu/MenuButtons/StartRunButton');
    const row = await firstRow(page);
    const cover = page.locator(`[data-path="${row}/Button"]`);
    const name = await cover.evaluate((b) => b.getAttribute('aria-labelledby').split(' ').map((id) => document.getElementById(id).textContent).join(' '));
    assert.match(name, /Ditch Weed.*\$.*37/);
    await cover.tap();
    await page.locator(`[data-path="${row}/HBoxBuySell/ButtonBuy"]`).tap();
    const slider = page.locator(`[data-path="${row}/PurchasePanel/QuantitySlider"] input`);
    await slider.fill('12');
    const price = await page.locator(`[data-path="${row}/HBoxItemInfo/Price"]`).textContent();
    assert.equal(await slider.getAttribute('aria-valuetext'), `12 units, $${(12 * Number(price.replace(/\D/g, ''))).toLocaleString('en-US')}`);
    await page.locator(`[data-path="${row}/PurchasePanel/HBoxSteppers/ButtonMore"]`).tap();
    assert.match(await slider.getAttribute('aria-valuetext'), /^13 units, \$/, 'the steppers move it too');

    const live = await page.evaluate(() => [...document.querySelectorAll('[aria-live]')].map((e) => e.getAttribute('data-name') || e.id));
    assert.deepEqual(live.filter((n) => !['CurrentDay', 'CashAmount', 'DebtAmount', 'LabelAuthErrors'].includes(n)), [], 'only the labels that matter are live');
    await context.close();
  });

  test('a disabled button says why, seen and read; the price history opens from the row and reads as text', async () => {
    const { context, page } = await fresh();
    // What a screen reader gets for an element: its computed name and description, and whether it is dimmed.
    const cdp = await context.newCDPSession(page);
    const ax = async (locator) => {
      const id = await locator.evaluate((e) => { e.dataset.axProbe = '1'; return true; });
      const { root } = await cdp.send('DOM.getDocument', { depth: 0 });
      const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector: '[data-ax-probe]' });
      const { nodes } = await cdp.send('Accessibility.getPartialAXTree', { nodeId, fetchRelatives: false });
      await locator.evaluate((e) => { delete e.dataset.axProbe; });
      const n = nodes[0] || {};
      return { id, name: n.name?.value, description: n.description?.value || '',
        disabled: !!(n.properties || []).find((p) => p.name === 'disabled' && p.value.value) };
    };
    const hint = (locator) => locator.locator('.why').evaluate((e) => {
      const b = e.getBoundingClientRect(), p = e.parentElement.getBoundingClientRect();
      return { text: e.textContent, seen: b.width > 0 && b.height > 0 && b.left >= p.left - 1 && b.right <= p.right + 1 };
    });

    await tap(page, 'Login/Buttons/ButtonSignup');
    const create = shown(page, 'Login/Buttons/ButtonCreate');
    assert.deepEqual(await ax(create), { id: true, name: 'Create account', description: 'Name too short', disabled: true });
    assert.deepEqual(await hint(create), { text: 'Name too short', seen: true });
    await tap(page, 'Login/Buttons/ButtonBack');
    await toStartMenu(page);
    await tap(page, 'StartMenu/MenuButtons/StartRunButton');

    const row = await firstRow(page);
    await page.locator(`[data-path="${row}/Button"]`).tap();
    const sell = page.locator(`[data-path="${row}/HBoxBuySell/ButtonSell"]`);
    assert.deepEqual(await ax(sell), { id: true, name: 'Sell', description: 'None held', disabled: true }, 'named by its caption alone');
    assert.deepEqual(await hint(sell), { text: 'None held', seen: true });
    const buy = page.locator(`[data-path="${row}/HBoxBuySell/ButtonBuy"]`);
    assert.deepEqual(await ax(buy), { id: true, name: 'Buy', description: '', disabled: false }, 'an enabled button has no reason');
    assert.equal(await buy.locator('.why').count(), 0);

    await page.locator(`[data-path="${row}/HBoxBuySell/ButtonHistory"]`).tap();
    const sheet = page.getByRole('dialog', { name: 'Ditch Weed' });
    await sheet.waitFor();
    assert.match(await sheet.getAttribute('aria-describedby').then((id) => page.locator('#' + id).textContent()), /first price of the run: \$37\./);
    assert.equal(await page.locator(`[data-path="${row}/PriceHistory/PriceChart"] svg`).getAttribute('aria-hidden'), 'true', 'the chart is read as its text');
    assert.deepEqual(await axeFindings(page), []);
    await page.locator(`[data-path="${row}/PriceHistory/HistoryButtons/HistoryClose"]`).tap();

    await page.waitForTimeout(400);
    await tap(page, 'ButtonBar/ButtonShark');
    const pay = shown(page, 'SharkPanel/PayRow/PayLoan');
    assert.equal((await ax(pay)).description, 'Not enough cash');
    assert.deepEqual(await hint(pay), { text: 'Not enough cash', seen: true });
    assert.deepEqual(await axeFindings(page), []);
    await context.close();
  });
});
