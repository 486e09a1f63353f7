// Where the cold start's time goes: each run loads the page cold in headless Chromium, once on loopback
// and once throttled as bench.mjs throttles it (4x CPU, 1.6 Mbps down, 150 ms), and reads the wasm's
// last byte and the page's marks (compiled, content read, files loaded, game built, page built, first
// screen). With several site folders they are run in turns, so that a loaded machine weighs on each
// alike: the way to compare two builds.
// Usage: node bench/web/startup.mjs [--runs N] [SITE_DIR ...]   (default: the built site)
import { launch, phonePage, startServer, webRoot } from '../../tests/web/harness.mjs';

const args = process.argv.slice(2);
const at = args.indexOf('--runs');
const runs = at >= 0 ? Number(args[at + 1]) : 5;
const sites = args.filter((a, i) => a !== '--runs' && i !== at + 1);
if (!sites.length) sites.push(webRoot());

const MARKS = ['velquor-compiled', 'velquor-content-read', 'velquor-files-loaded', 'velquor-start',
  'velquor-game-built', 'velquor-page-built', 'velquor-first-screen'];
const median = (xs) => { const s = xs.filter((x) => x >= 0).sort((a, b) => a - b); return s.length ? s[Math.floor((s.length - 1) / 2)] : NaN; };

const servers = [];
for (const s of sites) {
  process.env.VELQUOR_WEB_ROOT = s;
  servers.push(await startServer());
}
const browser = await launch();

async function once(url, slow) {
  const { context, page } = await phonePage(browser);
  if (slow) {
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', {
      offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8,
    });
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  }
  await page.goto(url + '?seed=7');
  await page.waitForFunction(() => document.body.classList.contains('is-ready'), null, { timeout: 60000 });
  const r = await page.evaluate((names) => {
    const out = {};
    for (const n of names) {
      const m = performance.getEntriesByName(n)[0];
      out[n] = m ? m.startTime : -1;
    }
    const wasm = performance.getEntriesByType('resource').find((e) => e.name.endsWith('.wasm'));
    out['wasm last byte'] = wasm ? wasm.responseEnd : -1;
    return out;
  }, MARKS);
  await context.close();
  return r;
}

try {
  const results = sites.map(() => ({ fast: [], slow: [] }));
  for (let i = 0; i < runs; i++) {
    for (let k = 0; k < sites.length; k++) {
      results[k].fast.push(await once(servers[k].url, false));
      results[k].slow.push(await once(servers[k].url, true));
    }
  }
  const rows = ['wasm last byte', ...MARKS];
  for (let k = 0; k < sites.length; k++) {
    console.log(`${sites[k]} (median of ${runs}, ms from navigation)`);
    console.log(`  ${'mark'.padEnd(24)} ${'loopback'.padStart(9)} ${'throttled'.padStart(10)}`);
    for (const m of rows) {
      const f = median(results[k].fast.map((r) => r[m]));
      const s = median(results[k].slow.map((r) => r[m]));
      console.log(`  ${m.padEnd(24)} ${f.toFixed(0).padStart(9)} ${s.toFixed(0).padStart(10)}`);
    }
  }
} finally {
  await browser.close();
  for (const s of servers) await s.stop();
}
