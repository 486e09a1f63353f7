// Shared by the browser suites, the screenshot script and the timing script: finds Chromium, starts
// velquor-cloud on a free loopback port serving the built web client, and opens a phone-sized page.
import { spawn, execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));
export const repo = resolve(here, '..', '..');

export const PHONE = {
  viewport: { width: 390, height: 844 },
  deviceScaleFactor: 2,
  isMobile: true,
  hasTouch: true,
  userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0 Mobile Safari/537.36',
};

// The browser on PATH, or the one a setting names. Never a downloaded one.
export function chromiumPath() {
  const named = process.env.VELQUOR_CHROMIUM;
  if (named) return named;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      const found = execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
      if (found) return found;
    } catch { /* not this one */ }
  }
  throw new Error('no Chromium on PATH; install Debian\'s chromium or set VELQUOR_CHROMIUM');
}

export function webRoot() {
  const root = process.env.VELQUOR_WEB_ROOT || join(repo, 'build', 'web', 'apps', 'web', 'site');
  if (!existsSync(join(root, 'velquor.wasm'))) throw new Error(`no web build in ${root}; run scripts/build web`);
  return root;
}

export function cloudBinary() {
  const bin = process.env.VELQUOR_CLOUD_BIN || join(repo, 'build', 'native', 'apps', 'cloud', 'velquor-cloud');
  if (!existsSync(bin)) throw new Error(`no velquor-cloud at ${bin}; run scripts/build native`);
  return bin;
}

export function headlessBinary() {
  const bin = process.env.VELQUOR_HEADLESS_BIN || join(repo, 'build', 'native', 'apps', 'headless', 'velquor-headless');
  if (!existsSync(bin)) throw new Error(`no velquor-headless at ${bin}; run scripts/build native`);
  return bin;
}

function freePort() {
  return new Promise((ok, fail) => {
    const s = createServer();
    s.once('error', fail);
    s.listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => ok(port)); });
  });
}

async function waitForHealth(url, child, deadlineMs) {
  const end = Date.now() + deadlineMs;
  while (Date.now() < end) {
    if (child.exitCode !== null) throw new Error(`velquor-cloud exited with ${child.exitCode}`);
    try {
      const r = await fetch(url);
      if (r.ok) return;
    } catch { /* not up yet */ }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error('velquor-cloud did not come up in time');
}

// velquor-cloud on 127.0.0.1 with its own data folder; stop() ends exactly the process it started.
// extraArgs go to velquor-cloud as they are (['--outbox-page'] for the suites that read the mail).
export async function startServer(extraArgs = []) {
  const port = await freePort();
  const data = mkdtempSync(join(tmpdir(), 'velquor-web-'));
  const child = spawn(cloudBinary(),
                      ['--port', String(port), '--web-root', webRoot(), '--data-dir', data, '--access-log', 'off', ...extraArgs],
                      { stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  const url = `http://127.0.0.1:${port}/`;
  try {
    await waitForHealth(url, child, 10000);
  } catch (e) {
    child.kill('SIGTERM');
    throw new Error(`${e.message}\n${stderr}`);
  }
  return {
    url,
    async stop() {
      if (child.exitCode === null) {
        const gone = new Promise((r) => child.once('exit', r));
        child.kill('SIGTERM');
        await Promise.race([gone, new Promise((r) => setTimeout(r, 3000))]);
        if (child.exitCode === null) child.kill('SIGKILL');
      }
      rmSync(data, { recursive: true, force: true });
    },
  };
}

export async function launch(extraArgs = []) {
  return chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', ...extraArgs],
  });
}

// A phone page that records every console error and uncaught exception in `errors`.
export async function phonePage(browser, options = {}) {
  const context = await browser.newContext({ ...PHONE, serviceWorkers: 'allow', ...options });
  const page = await context.newPage();
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  return { context, page, errors };
}

// Opens the game and waits for its first screen.
export async function openGame(page, base, query = '') {
  await page.goto(base + query);
  await page.waitForFunction(() => document.body.classList.contains('is-ready'), null, { timeout: 15000 });
}

// A control by its path's last names ("BaseCity/ButtonTravel" matches "Main/BaseCity/ButtonTravel"),
// the first in page order when several match.
export function control(page, path) {
  return page.locator(`[data-path="${path}"], [data-path$="/${path}"]`).first();
}

// The shown element of that name: rows repeat names such as ButtonBuy, one per row.
export function shown(page, path) {
  return page.locator(`[data-path="${path}"]:visible, [data-path$="/${path}"]:visible`).first();
}

export async function tap(page, path) {
  await shown(page, path).tap();
}

// Types into the text field of the control at path, as a keyboard would fill it.
export async function type(page, path, text) {
  await shown(page, path).locator('input, textarea').first().fill(text);
}

export async function textOf(page, path) {
  return (await shown(page, path).textContent()).trim();
}

export async function exists(page, path) {
  return (await control(page, path).count()) > 0;
}

// The open popup in front (the highest layer), or null.
export async function topPopup(page) {
  return page.evaluate(() => {
    let best = null, z = -1;
    for (const layer of document.querySelectorAll('#app .c-layer')) {
      if (layer.hidden || !layer.offsetParent && getComputedStyle(layer).position !== 'fixed') continue;
      if (layer.closest('[hidden]')) continue;
      const lz = Number(layer.style.zIndex || 0);
      if (lz > z) { z = lz; best = layer.getAttribute('data-path'); }
    }
    return best;
  });
}

// Answers whatever the day put in front (a threat, a lottery or race result): a close control when
// there is one, else the popup's last enabled button. Bounded, so a popup that never closes fails loudly.
export async function dismissPopups(page, keep = []) {
  for (let i = 0; i < 12; i++) {
    const path = await topPopup(page);
    if (!path || keep.some((k) => path.endsWith(k))) return;
    const buttons = page.locator(`[data-path^="${path}/"]:is(button.c-button):visible:not(:disabled)`);
    const names = await buttons.evaluateAll((bs) => bs.map((b) => b.getAttribute('data-name')));
    if (!names.length) throw new Error(`popup ${path} has no button to close it`);
    const close = names.findIndex((n) => /close/i.test(n));
    await buttons.nth(close >= 0 ? close : names.length - 1).tap();
  }
  throw new Error(`popups kept opening: ${await topPopup(page)}`);
}

export function money(text) {
  return Number(String(text).replace(/[^0-9-]/g, ''));
}
