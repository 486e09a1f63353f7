// Times the web client in headless Chromium against velquor-cloud on 127.0.0.1:
//   - the app shell's transfer size, gzip and as a browser gets it (brotli where the build wrote a copy);
//   - navigation to the first screen drawn (cold: no service worker yet; warm: served from its cache),
//     and cold against a floor page (bench/web/floor.html, loaded in turns with it) that fetches and
//     compiles the same wasm and draws as many elements as that first screen, with nothing of the game
//     run; and the page's first paint (the start mark), which no gain in the first screen may push back;
//   - one travel tap to the updated DOM (the day sequence, every row repriced, the renderer's edits; and
//     with the layout it causes), median and worst over a whole run;
//   - long tasks (over 50 ms) during that whole run, from start-up to the cash-out.
// Usage: node bench/web/bench.mjs [--runs N]   (the same settings as the browser tests: VELQUOR_WEB_ROOT,
// VELQUOR_CLOUD_BIN, VELQUOR_CHROMIUM). Prints one table; no figure here is a pass or a fail.
import { request } from 'node:http';
import { cpSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  dismissPopups, launch, openGame, phonePage, shown, startServer, tap, webRoot,
} from '../../tests/web/harness.mjs';

// Nine pairs by default: the floor page alone swings by a third from load to load.
const runs = Number(process.argv[process.argv.indexOf('--runs') + 1]) || 9;
const SHELL = ['', 'style.css', 'shell.js', 'pwa.js', 'velquor.js', 'velquor.wasm', 'manifest.webmanifest', 'sw.js'];

function transferSize(url, accept = 'gzip') {
  return new Promise((ok, fail) => {
    request(url, { headers: { 'Accept-Encoding': accept } }, (res) => {
      let n = 0;
      res.on('data', (d) => { n += d.length; });
      res.on('end', () => ok({ bytes: n, encoding: res.headers['content-encoding'] || 'identity' }));
    }).on('error', fail).end();
  });
}

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s.length ? s[Math.floor((s.length - 1) / 2)] : NaN; };
const kb = (b) => (b / 1024).toFixed(1) + ' KB';
const ms = (x) => x.toFixed(2) + ' ms';

// The built site with the floor page beside it, served by the same server the same way.
const here = dirname(fileURLToPath(import.meta.url));
const site = mkdtempSync(join(tmpdir(), 'velquor-bench-site-'));
cpSync(webRoot(), site, { recursive: true });
for (const f of ['floor.html', 'floor.js']) cpSync(join(here, f), join(site, f));
process.env.VELQUOR_WEB_ROOT = site;

const server = await startServer();
const browser = await launch();
try {
  let shell = 0, shellBr = 0;
  const files = [];
  for (const f of SHELL) {
    const r = await transferSize(server.url + f);
    shell += r.bytes;
    // As a browser gets it: brotli where the build wrote a copy.
    const b = await transferSize(server.url + f, 'gzip, deflate, br, zstd');
    shellBr += b.bytes;
    files.push(`${f || 'index.html'} ${kb(r.bytes)} (${r.encoding}), ${kb(b.bytes)} (${b.encoding})`);
  }

  const cold = [], warm = [], floor = [], firstPaint = [];
  let firstElements = 0;
  async function gameOnce(keep) {
    const { context, page } = await phonePage(browser);
    await openGame(page, server.url, '?seed=7');
    const first = await page.evaluate(() => performance.getEntriesByName('velquor-first-screen')[0].startTime);
    const paint = await page.evaluate(() => (performance.getEntriesByName('first-contentful-paint')[0] || { startTime: NaN }).startTime);
    firstElements = await page.evaluate(() => document.querySelectorAll('#app *').length);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.reload();
    await page.waitForFunction(() => document.body.classList.contains('is-ready'));
    const again = await page.evaluate(() => performance.getEntriesByName('velquor-first-screen')[0].startTime);
    await context.close();
    if (keep) { cold.push(first); firstPaint.push(paint); warm.push(again); }
  }
  async function floorOnce(keep) {
    const { context, page } = await phonePage(browser);
    await openGame(page, server.url, 'floor.html?n=' + firstElements);
    const first = await page.evaluate(() => performance.getEntriesByName('velquor-first-screen')[0].startTime);
    await context.close();
    if (keep) floor.push(first);
  }
  // One unkept load of each first (the browser's own first-page costs; the element count for the
  // floor), then the two in turns, so that a machine whose load changes weighs on both alike.
  await gameOnce(false);
  await floorOnce(false);
  for (let i = 0; i < runs; i++) {
    await gameOnce(true);
    await floorOnce(true);
  }

  // The same cold start on a slow phone: 4x CPU slowdown, 1.6 Mbps down / 750 kbps up, 150 ms round trip.
  const slow = [];
  for (let i = 0; i < Math.min(runs, 3); i++) {
    const { context, page } = await phonePage(browser);
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', {
      offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8,
    });
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
    await page.goto(server.url + '?seed=7');
    await page.waitForFunction(() => document.body.classList.contains('is-ready'), null, { timeout: 60000 });
    slow.push(await page.evaluate(() => performance.getEntriesByName('velquor-first-screen')[0].startTime));
    await context.close();
  }

  // A whole run, with long tasks watched from the first byte on.
  const { context, page } = await phonePage(browser, { reducedMotion: 'reduce' });
  await page.addInitScript(() => {
    window.__long = [];
    new PerformanceObserver((list) => { for (const e of list.getEntries()) window.__long.push(e.duration); })
      .observe({ type: 'longtask', buffered: true });
  });
  await openGame(page, server.url, '?seed=7');
  if (await shown(page, 'ButtonSkipLogin').isVisible().catch(() => false)) {
    await tap(page, 'ButtonSkipLogin');
    await dismissPopups(page);
  }
  if (await page.locator('[data-name="StartRunButton"]').count()) await tap(page, 'StartRunButton');
  const update = [], withLayout = [];
  for (let day = 1; day < 30; day++) {
    await tap(page, 'ButtonBar/ButtonTravel');
    const t = await page.evaluate(() => {
      const b = document.querySelector('[data-path$="/TravelGrid/TravelButton1"]');
      const t0 = performance.now();
      b.click();  // the game's day and the renderer's edits run inside this call
      const t1 = performance.now();
      void document.body.offsetHeight;  // and the layout those edits cause
      return [t1 - t0, performance.now() - t0];
    });
    update.push(t[0]);
    withLayout.push(t[1]);
    await dismissPopups(page);
  }
  if (await page.locator('[data-path$="/ButtonBar/ButtonFinish"]:visible').count()) {
    await tap(page, 'ButtonBar/ButtonFinish');
    await dismissPopups(page, []);
  }
  await page.waitForTimeout(200);
  const long = await page.evaluate(() => window.__long);
  const elements = await page.evaluate(() => document.querySelectorAll('#app [data-name]').length);
  await context.close();

  const rows = [
    ['app shell, gzip', kb(shell), 'target <= 200 KB'],
    ['app shell, as a browser gets it (br)', kb(shellBr), ''],
    ['first screen, cold (median of ' + runs + ')', ms(median(cold)), 'target <= 400 ms'],
    ['floor page, cold (same wasm, ' + firstElements + ' elements)', ms(median(floor)), ''],
    ['first paint, cold (the start mark)', ms(median(firstPaint)), ''],
    ['first screen cold / floor', (median(cold) / median(floor)).toFixed(2) + ' x', 'target <= 2 x'],
    ['the same, median of the loads in turns', median(cold.map((c, i) => c / floor[i])).toFixed(2) + ' x', ''],
    ['first screen, from the service worker', ms(median(warm)), ''],
    ['first screen, cold, 4x CPU, 1.6 Mbps/150 ms', ms(median(slow)), 'target < 1500 ms'],
    ['travel tap to updated DOM, median', ms(median(update)), 'target <= 8 ms'],
    ['travel tap to updated DOM, worst', ms(Math.max(...update)), ''],
    ['travel tap with layout, median', ms(median(withLayout)), ''],
    ['long tasks over 50 ms in a whole run', String(long.filter((d) => d > 50).length), 'target 0'],
    ['longest task in that run', long.length ? ms(Math.max(...long)) : 'none over 50 ms', ''],
    ['elements on the page', String(elements), ''],
  ];
  for (const [what, value, target] of rows) console.log(`${what.padEnd(46)} ${value.padStart(14)}   ${target}`);
  console.log('shell files: ' + files.join(', '));
} finally {
  await browser.close();
  await server.stop();
  rmSync(site, { recursive: true, force: true });
}
