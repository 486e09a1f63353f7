// Times the online game in headless Chromium against velquor-cloud on 127.0.0.1, with 100 accounts on
// the board:
//   - Log in to the start menu: from the tap to the start menu shown, beside the server's own sign-in
//     time for the same account (Argon2id's part), measured from node.
//   - The online tab's 100 rows: from the answer reaching the page to its 100 rows in the page
//     (decoding the answer, building the rows, the DOM), when the tab is first opened and when Refresh
//     replaces them (twice), beside the same query answered to node; of the first two, how long the
//     page's own DOM edits took (its wall time: on a busy machine it holds whatever else ran too).
// Usage: node bench/web/online.mjs [--runs N] [--js-flags FLAGS] [--revisit]   (the settings of the browser tests: VELQUOR_WEB_ROOT,
// VELQUOR_CLOUD_BIN, VELQUOR_CHROMIUM). --js-flags goes to V8, e.g. "--no-liftoff --no-wasm-lazy-compilation"
// to have the whole wasm module optimised before it first runs; --revisit opens the game again in the same
// browser profile afterwards and times a Refresh there. Prints a table; no figure here is a pass or a fail.
import { launch, openGame, phonePage, shown, startServer, tap } from '../../tests/web/harness.mjs';

const option = (name) => { const at = process.argv.indexOf(name); return at >= 0 ? process.argv[at + 1] : undefined; };
const runs = Number(option('--runs')) || 5;
const jsFlags = option('--js-flags');
const revisit = process.argv.includes('--revisit');
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s.length ? s[Math.floor((s.length - 1) / 2)] : NaN; };
const ms = (x) => x.toFixed(1) + ' ms';
const row = (name, xs) => console.log(`${name.padEnd(44)} median ${ms(median(xs)).padStart(9)}   worst ${ms(Math.max(...xs)).padStart(9)}   (${xs.length})`);

// The board's 100 sign-ups come from one address: above the per-address limit of a public server.
const server = await startServer(['--outbox-page', '--address-attempts', '100000']);
const browser = await launch(jsFlags ? [`--js-flags=${jsFlags}`] : []);
const api = (path, body, token) => fetch(new URL(path, server.url), {
  method: 'POST',
  headers: { 'Content-Type': 'application/json', ...(token ? { Authorization: `Bearer ${token}` } : {}) },
  body: JSON.stringify(body),
}).then(async (r) => ({ status: r.status, body: await r.json().catch(() => ({})) }));
const documents = 'v1/projects/demo-velquor/databases/(default)/documents';

async function signUp(email) {
  const r = await api('identitytoolkit.googleapis.com/v1/accounts:signUp?key=velquor-local', { email, password: 'secret123', returnSecureToken: true });
  if (r.status !== 200) throw new Error(`sign-up: ${JSON.stringify(r.body)}`);
  return r.body;
}

// The verification link as the outbox page lists it, followed.
async function verify(email, idToken) {
  await api('identitytoolkit.googleapis.com/v1/accounts:sendOobCode?key=velquor-local', { requestType: 'VERIFY_EMAIL', idToken });
  let href = null;
  for (let i = 0; i < 50 && !href; i++) {
    const page = await (await fetch(new URL('outbox', server.url))).text();
    const at = page.indexOf(email);
    href = at >= 0 && /href="([^"]+)"/.exec(page.slice(at));
    if (!href) await new Promise((r) => setTimeout(r, 100));
  }
  if (!href) throw new Error(`no mail to ${email}`);
  const code = new URL(href[1].replace(/&amp;/g, '&'), server.url).searchParams.get('oobCode');
  const r = await api('identitytoolkit.googleapis.com/v1/accounts:update?key=velquor-local', { oobCode: code });
  if (r.status !== 200) throw new Error(`verify: ${JSON.stringify(r.body)}`);
}

try {
  // A full board: 100 accounts with a published score each.
  const stamp = Date.now();
  for (let i = 0; i < 100; i++) {
    const a = await signUp(`board${i}.${stamp}@example.com`);
    const fields = {
      player_name: { stringValue: `Player ${i}` }, player_title: { stringValue: 'Affiliate' },
      icon_index: { integerValue: String(i % 12) }, score: { integerValue: String(1000 * (i + 1)) },
    };
    const mask = Object.keys(fields).map((f) => `updateMask.fieldPaths=${f}`).join('&');
    const r = await fetch(new URL(`${documents}/leaderboard/${a.localId}?${mask}`, server.url), {
      method: 'PATCH', headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${a.idToken}` }, body: JSON.stringify({ fields }),
    });
    if (r.status !== 200) throw new Error(`score: ${r.status} ${await r.text()}`);
  }

  const fillDom = [], refillDom = [], serverSignIn = [], login = [], serverQuery = [], fill = [], refill = [], fillCpu = [], refillCpu = [], again = [], againCpu = [], revisitFill = [], revisitCpu = [];
  const query = { structuredQuery: { from: [{ collectionId: 'leaderboard' }], orderBy: [{ field: { fieldPath: 'score' }, direction: 'DESCENDING' }], limit: 100 } };
  for (let i = 0; i < runs; i++) {
    // A new account each run: one with a stored profile would have its board loaded at sign-in.
    const email = `timed${i}.${stamp}@example.com`;
    await verify(email, (await signUp(email)).idToken);
    const t0 = performance.now();
    const r = await api('identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=velquor-local', { email, password: 'secret123', returnSecureToken: true });
    if (r.status !== 200) throw new Error('sign-in refused');
    serverSignIn.push(performance.now() - t0);

    const { context, page } = await phonePage(browser, { reducedMotion: 'reduce' });
    // How long the page's own DOM edits of each update take (the renderer's one call per update).
    await page.addInitScript(() => {
      window.__applies = [];
      const hook = () => {
        if (!window.VelquorDom) return setTimeout(hook, 2);
        const apply = window.VelquorDom.apply;
        window.VelquorDom.apply = function (ops, str) {
          const t0 = performance.now();
          try { return apply.call(this, ops, str); } finally { window.__applies.push(performance.now() - t0); }
        };
      };
      hook();
    });
    // When each runQuery answer reached the page, for the fill's start.
    await page.addInitScript(() => {
      // The game's requests are XMLHttpRequests; a listener added at open runs before the game's own.
      window.__answers = [];
      const open = XMLHttpRequest.prototype.open;
      XMLHttpRequest.prototype.open = function (method, url, ...rest) {
        if (String(url).includes(':runQuery')) this.addEventListener('load', () => window.__answers.push(performance.now()));
        return open.call(this, method, url, ...rest);
      };
    });
    await openGame(page, server.url);
    await page.waitForFunction(() => {
      const b = document.querySelector('button[data-path$="Login/Buttons/ButtonLogin"]');
      return b && !b.disabled;
    }, null, { timeout: 15000 });
    await shown(page, 'Login/EmailContainer/EmailLineEdit').locator('input').fill(email);
    await shown(page, 'Login/PasswordContainer/PasswordLineEdit').locator('input').fill('secret123');
    login.push(await page.evaluate(() => new Promise((done, fail) => {
      setTimeout(() => fail(new Error('no start menu after Log in')), 20000);
      const t0 = performance.now();
      const seen = () => {
        const start = document.querySelector('[data-path$="StartMenu/MenuButtons/StartRunButton"]');
        return !!start && start.checkVisibility();
      };
      new MutationObserver((_, o) => { if (seen()) { o.disconnect(); done(performance.now() - t0); } })
        .observe(document.getElementById('app'), { attributes: true, childList: true, subtree: true });
      document.querySelector('button[data-path$="Login/Buttons/ButtonLogin"]').click();
    })));

    // The board, as the online tab fills itself when first opened (a new account's profile is created,
    // not read, so nothing has asked for it yet), then Refresh replacing its rows.
    const token = (await api('identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=velquor-local', { email, password: 'secret123', returnSecureToken: true })).body.idToken;
    const q0 = performance.now();
    const answer = await api(`${documents}:runQuery`, query, token);
    if (answer.status !== 200 || answer.body.length !== 100) throw new Error(`query: ${answer.status}`);
    serverQuery.push(performance.now() - q0);
    await tap(page, 'StartMenu/MenuButtons/LeaderboardsButton');
    await shown(page, 'LeaderBoardMenu/ButtonRow/ButtonRefresh').waitFor();
    // From a query's answer reaching the page to 100 rows in the page that were not there before it
    // (the rows before it marked by the node each element stood for: Refresh may hand an old row's
    // elements to a new row): what the game adds to the network wait.
    const hundredRowsOn = (page, start) => page.evaluate((start) => new Promise((done, fail) => {
      const rows = () => [...document.querySelectorAll('[data-path*="LeaderBoardContainer/"][data-name="L_Name"]')];
      setTimeout(() => fail(new Error(`no 100 new rows (${window.__answers.length} answers)`)), 20000);
      for (const r of rows()) r.__before = r.__velquor.id;
      window.__answers.length = 0;
      const observer = new MutationObserver(() => {
        const now = rows();
        if (!window.__answers.length || now.length < 100 || now.some((r) => r.__before === r.__velquor.id)) return;
        observer.disconnect();
        done(performance.now() - window.__answers[0]);
      });
      observer.observe(document.getElementById('app'), { attributes: true, childList: true, subtree: true, characterData: true });
      if (start === 'tab') [...document.querySelectorAll('[role="tab"]')].find((t) => t.textContent === 'Online').click();
      else document.querySelector('button[data-path$="LeaderBoardMenu/ButtonRow/ButtonRefresh"]').click();
    }), start);
    // The page's own CPU time for the answer (the longest script task of the window, the answer's
    // handling from decoding to the last DOM edit), read from a trace: the wall time above also holds
    // whatever else the machine ran meanwhile.
    const hundredRows = (start) => hundredRowsOn(page, start);
    const cdp = await context.newCDPSession(page);
    const traced = (work) => tracedOn(cdp, work);
    const tracedOn = async (cdp, work) => {
      await cdp.send('Tracing.start', { transferMode: 'ReturnAsStream', traceConfig: { includedCategories: ['devtools.timeline'] } });
      const wall = await work();
      const complete = new Promise((ok) => cdp.once('Tracing.tracingComplete', ok));
      await cdp.send('Tracing.end');
      const { stream } = await complete;
      let text = '';
      for (;;) { const chunk = await cdp.send('IO.read', { handle: stream }); text += chunk.data; if (chunk.eof) break; }
      await cdp.send('IO.close', { handle: stream });
      const events = JSON.parse(text).traceEvents;
      const main = new Set(events.filter((e) => e.name === 'thread_name' && e.args.name === 'CrRendererMain').map((e) => `${e.pid}:${e.tid}`));
      const calls = events.filter((e) => e.ph === 'X' && e.name === 'FunctionCall' && main.has(`${e.pid}:${e.tid}`));
      return [wall, Math.max(...calls.map((e) => e.tdur ?? e.dur)) / 1000];
    };
    const edits = async (work) => {
      await page.evaluate(() => { window.__applies.length = 0; });
      const out = await work();
      return [...out, await page.evaluate(() => Math.max(...window.__applies))];
    };
    const [w1, c1, e1] = await edits(() => traced(() => hundredRows('tab')));
    fill.push(w1); fillCpu.push(c1); fillDom.push(e1);
    await page.waitForTimeout(400);  // past the double-tap guard of the tab's tap
    const [w2, c2, e2] = await edits(() => traced(() => hundredRows('refresh')));
    refill.push(w2); refillCpu.push(c2); refillDom.push(e2);
    // Once more: by now the hot wasm functions have left the baseline tier for the optimised one.
    await page.waitForTimeout(400);
    const [w3, c3] = await traced(() => hundredRows('refresh'));
    again.push(w3); againCpu.push(c3);

    if (revisit) {
      // The game opened again in the same browser profile (its HTTP cache, and so V8's cache of the
      // wasm code optimised during the first visit); the saved sign-in brings the start menu.
      await page.waitForTimeout(3000);
      await page.close();
      const again2 = await context.newPage();
      await again2.addInitScript(() => {
        window.__answers = [];
        const open = XMLHttpRequest.prototype.open;
        XMLHttpRequest.prototype.open = function (method, url, ...rest) {
          if (String(url).includes(':runQuery')) this.addEventListener('load', () => window.__answers.push(performance.now()));
          return open.call(this, method, url, ...rest);
        };
      });
      await openGame(again2, server.url);
      await shown(again2, 'StartMenu/MenuButtons/LeaderboardsButton').waitFor({ timeout: 15000 });
      await tap(again2, 'StartMenu/MenuButtons/LeaderboardsButton');
      await again2.locator('[role="tab"]', { hasText: 'Online' }).click();
      await again2.waitForFunction(() => document.querySelectorAll('[data-path*="LeaderBoardContainer/"][data-name="L_Name"]').length >= 100, null, { timeout: 15000 });
      await again2.waitForTimeout(400);
      const cdp2 = await context.newCDPSession(again2);
      const t = await tracedOn(cdp2, () => hundredRowsOn(again2, 'refresh'));
      revisitFill.push(t[0]); revisitCpu.push(t[1]);
    }

    await context.close();
  }
  console.log(`online game in Chromium, ${runs} runs (velquor-cloud on loopback)`);
  row('server sign-in (Argon2id), from node', serverSignIn);
  row('Log in tap -> start menu shown', login);
  row('board query (100 rows), from node', serverQuery);
  row('board answer -> 100 rows (opening the tab)', fill);
  row('  of it the page\'s CPU time (trace)', fillCpu);
  row('  of it the page\'s DOM edits (wall)', fillDom);
  row('board answer -> 100 new rows (Refresh)', refill);
  row('  of it the page\'s CPU time (trace)', refillCpu);
  row('  of it the page\'s DOM edits (wall)', refillDom);
  row('the same, Refresh again', again);
  row('  of it the page\'s CPU time (trace)', againCpu);
  if (revisit) {
    row('Refresh, the game opened again', revisitFill);
    row('  of it the page\'s CPU time (trace)', revisitCpu);
  }
} finally {
  await browser.close();
  await server.stop();
}
