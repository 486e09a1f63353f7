// The page as an installed app: the first visit costs the shell once (the service worker keeps what the
// page already fetched), a newly deployed version is announced on the start menu only and reload takes
// it, and the browser is asked to keep the saved game. The server here serves a copy of the built client
// that the tests redeploy, and writes an access log whose byte counts say what went over the wire.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { cloudBinary, dismissPopups, launch, openGame, phonePage, shown, tap, webRoot } from './harness.mjs';

let browser, site, data, child, base, logFile;

function freePort() {
  return new Promise((ok, fail) => {
    const s = createServer();
    s.once('error', fail);
    s.listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => ok(port)); });
  });
}

before(async () => {
  site = mkdtempSync(join(tmpdir(), 'velquor-site-'));
  cpSync(webRoot(), site, { recursive: true });
  data = mkdtempSync(join(tmpdir(), 'velquor-pwa-'));
  logFile = join(data, 'access.log');
  const port = await freePort();
  child = spawn(cloudBinary(), ['--port', String(port), '--web-root', site, '--data-dir', join(data, 'db'), '--access-log', logFile],
                { stdio: ['ignore', 'ignore', 'inherit'] });
  base = `http://127.0.0.1:${port}/`;
  for (let i = 0; i < 200; i++) {
    try { if ((await fetch(base)).ok) break; } catch { /* not up yet */ }
    await new Promise((r) => setTimeout(r, 50));
  }
  browser = await launch();
});
after(async () => {
  await browser?.close();
  if (child && child.exitCode === null) {
    const gone = new Promise((r) => child.once('exit', r));
    child.kill('SIGTERM');
    await Promise.race([gone, new Promise((r) => setTimeout(r, 3000))]);
    if (child.exitCode === null) child.kill('SIGKILL');
  }
  for (const d of [site, data]) if (d) rmSync(d, { recursive: true, force: true });
});

// The access log's lines since `from` (it is written by a thread of its own: wait for it to settle).
async function logSince(from) {
  let last = -1;
  for (let i = 0; i < 40; i++) {
    await new Promise((r) => setTimeout(r, 100));
    const size = existsSync(logFile) ? readFileSync(logFile).length : 0;
    if (size === last) break;
    last = size;
  }
  const text = existsSync(logFile) ? readFileSync(logFile, 'utf8').slice(from) : '';
  return text.split('\n').filter(Boolean).map((l) => JSON.parse(l));
}
const logSize = () => (existsSync(logFile) ? readFileSync(logFile).length : 0);

async function controlled(page) {
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => !!navigator.serviceWorker.controller, null, { timeout: 10000 });
}

function workerVersion(page) {
  return page.evaluate(() => new Promise((ok) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = (e) => ok(e.data.version);
    navigator.serviceWorker.controller.postMessage({ velquor: 'version' }, [channel.port2]);
  }));
}

async function toStartMenu(page) {
  if (await shown(page, 'ButtonSkipLogin').isVisible().catch(() => false)) {
    await tap(page, 'ButtonSkipLogin');
    await dismissPopups(page);
  }
  await shown(page, 'StartMenu/MenuButtons/StartRunButton').waitFor();
}

describe('installed app', () => {
  test('the first visit sends each file of the shell once, and the game then starts offline', async () => {
    const { context, page, errors } = await phonePage(browser);
    const from = logSize();
    await openGame(page, base);
    await controlled(page);
    const lines = (await logSince(from)).filter((l) => l.method === 'GET');
    const full = new Map();
    for (const l of lines) if (l.status === 200) full.set(l.path, (full.get(l.path) || 0) + 1);
    const twice = [...full].filter(([, n]) => n > 1).map(([p]) => p);
    assert.deepEqual(twice, [], 'no file of the shell came down in full twice');
    assert.ok(full.has('/velquor.wasm'), 'the game itself came down');

    await context.setOffline(true);
    await page.reload();
    await page.waitForFunction(() => document.body.classList.contains('is-ready'));
    await toStartMenu(page);
    assert.deepEqual(errors.filter((e) => !/ERR_INTERNET_DISCONNECTED|Failed to load resource/.test(e)), []);
    await context.close();
  });

  test('a new version is offered on the start menu only, and Reload brings it in', async () => {
    const { context, page, errors } = await phonePage(browser, { reducedMotion: 'reduce' });
    await openGame(page, base, '?seed=7');
    await controlled(page);
    const before = await workerVersion(page);
    await toStartMenu(page);
    assert.equal(await page.locator('#update').isVisible(), false, 'nothing to announce yet');

    // Deploy: a new service worker (a new version name), as a new build would bring.
    const sw = join(site, 'sw.js');
    writeFileSync(sw, readFileSync(sw, 'utf8').replaceAll(before, 'next0000test'));
    await tap(page, 'StartMenu/MenuButtons/StartRunButton');
    await page.evaluate(() => navigator.serviceWorker.ready.then((r) => r.update()));
    await page.waitForFunction(() => navigator.serviceWorker.ready.then((r) => !!r.waiting));
    await page.waitForTimeout(100);
    assert.equal(await page.locator('#update').isVisible(), false, 'not offered in the middle of a run');

    await tap(page, 'ButtonBar/ButtonMenu');
    await shown(page, 'StartMenu/MenuButtons/StartRunButton').waitFor();
    await page.locator('#update').waitFor({ state: 'visible' });
    assert.match(await page.locator('#update').textContent(), /new version/);
    await Promise.all([page.waitForEvent('load'), page.locator('#update .update-reload').tap()]);
    await page.waitForFunction(() => document.body.classList.contains('is-ready'));
    await page.waitForFunction(() => !!navigator.serviceWorker.controller);
    assert.equal(await workerVersion(page), 'next0000test');
    assert.equal(await page.evaluate(async () => (await caches.keys()).filter((k) => k.startsWith('velquor-')).join()), 'velquor-next0000test',
                 'the old version\'s cache is gone');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('the connectivity probe asks the origin that served the game, and the network answers it', async () => {
    const { context, page, errors } = await phonePage(browser);
    const elsewhere = [], probes = [];
    page.on('request', (r) => {
      if (!r.url().startsWith(base)) elsewhere.push(r.url());
      else if (['fetch', 'xhr'].includes(r.resourceType()) && new URL(r.url()).pathname === '/') probes.push(r);
    });
    await openGame(page, base);
    await controlled(page);
    for (let i = 0; i < 80 && !probes.length; i++) await page.waitForTimeout(100);
    assert.ok(probes.length >= 1, 'the probe asked the origin');
    // Past the service worker: the answer comes from the server, so that being offline shows.
    const answer = await probes.at(-1).response();
    assert.equal(answer.fromServiceWorker(), false);
    assert.deepEqual(elsewhere, [], 'nothing asked of any other host');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('asks the browser to keep the saved game', async () => {
    const { context, page } = await phonePage(browser);
    await page.addInitScript(() => {
      window.__asked = [];
      for (const name of ['persisted', 'persist']) {
        const real = navigator.storage[name].bind(navigator.storage);
        navigator.storage[name] = () => { window.__asked.push(name); return real(); };
      }
    });
    await openGame(page, base, '?seed=7');
    await page.waitForFunction(() => window.__asked.length >= 2 || window.__asked.includes('persist'), null, { timeout: 5000 })
      .catch(() => {});
    const asked = await page.evaluate(() => window.__asked);
    const kept = await page.evaluate(() => navigator.storage.persisted());
    assert.ok(asked.includes('persist') || (asked.includes('persisted') && kept), `asked: ${asked}`);
    await context.close();
  });
});
