// What a player can reach on the screen in front: every enabled control of the front layer (the top popup,
// else the page over the screen, else the screen and the title bar) must scroll into view and take a tap
// at its centre, whole within the width of the screen. Shared by the phone-size suite and the screenshots.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { repo } from './harness.mjs';

// Sizes a player meets: two phones, a phone on its side, the smallest we support, and the first phone at
// 200 % zoom (the browser halves the CSS viewport).
export const SIZES = [
  { name: '390x844', viewport: { width: 390, height: 844 }, deviceScaleFactor: 2 },
  { name: '360x640', viewport: { width: 360, height: 640 }, deviceScaleFactor: 2 },
  { name: '844x390', viewport: { width: 844, height: 390 }, deviceScaleFactor: 2 },
  { name: '320x480', viewport: { width: 320, height: 480 }, deviceScaleFactor: 2 },
  { name: '390x844@200%', viewport: { width: 195, height: 422 }, deviceScaleFactor: 4 },
];

// Selectors of the enabled controls in the front layer, in page order.
export async function frontControls(page) {
  return page.evaluate(() => {
    const app = document.getElementById('app');
    const shownEl = (e) => !e.closest('[hidden]') && getComputedStyle(e).visibility !== 'hidden' && e.getClientRects().length > 0;
    let front = null, z = -1;
    for (const layer of app.querySelectorAll('.c-layer')) {
      if (!shownEl(layer)) continue;
      const lz = Number(layer.style.zIndex || 0);
      if (lz > z) { z = lz; front = layer; }
    }
    // Else a page laid over the screen (the guide, the profile, the credits).
    if (!front) front = [...app.querySelectorAll('.c-control, .c-panel')].find((e) => shownEl(e) && e.children.length && getComputedStyle(e).position === 'fixed' && !e.matches('.v-fade')) || null;
    const inClosedLayer = (e) => !front && e.closest('.c-layer');
    const out = [];
    const candidates = (front || app).querySelectorAll('button, input, textarea');
    for (const e of candidates) {
      if (!shownEl(e) || e.disabled || inClosedLayer(e)) continue;
      const named = e.closest('[data-path]');
      if (!named) continue;
      const path = named.getAttribute('data-path');
      let selector;
      if (named === e) selector = `[data-path="${path}"]`;
      else if (e.matches('.c-tab')) selector = `[data-path="${path}"] .c-tab >> nth=${[...e.parentNode.children].indexOf(e)}`;
      else selector = `[data-path="${path}"] ${e.tagName.toLowerCase()}`;
      out.push({ path: path + (e.matches('.c-tab') ? `[tab ${e.textContent}]` : ''), selector });
    }
    return out;
  });
}

// Boxes scrolled that a player cannot scroll (overflow hidden or clip): a script, such as the check's own
// scrolling into view, can move them, a finger cannot. Puts them back and names them.
function resetScriptScrolls() {
  const moved = [];
  for (const e of [document.documentElement, document.body, ...document.querySelectorAll('#app, #app *')]) {
    if (!e.scrollTop && !e.scrollLeft) continue;
    const s = getComputedStyle(e);
    const user = (o) => o === 'auto' || o === 'scroll' || (e === document.scrollingElement && o === 'visible');
    if ((e.scrollTop && !user(s.overflowY)) || (e.scrollLeft && !user(s.overflowX))) {
      moved.push(e.getAttribute('data-path') || e.id || e.tagName.toLowerCase());
      e.scrollTop = 0;
      e.scrollLeft = 0;
    }
  }
  return moved;
}

// Every control of the front layer scrolled into view and tried with a tap (Playwright's full check:
// visible, stable, enabled, and the element under the tap point is the control itself). Returns what failed.
export async function unreachable(page) {
  const viewport = page.viewportSize();
  const failed = [];
  for (const { path, selector } of await frontControls(page)) {
    const target = page.locator(selector).first();
    try {
      await page.evaluate(resetScriptScrolls);
      await target.tap({ trial: true, timeout: 1500 });
      const box = await target.boundingBox();
      if (!box || box.x < -0.5 || box.x + box.width > viewport.width + 0.5) failed.push(`${path}: cut off at the side`);
      const moved = await page.evaluate(resetScriptScrolls);
      if (moved.length) failed.push(`${path}: in view only by scrolling what a finger cannot scroll (${moved.join(', ')})`);
    } catch (e) {
      failed.push(`${path}: ${String(e.message).split('\n').find((l) => /obscur|intercept|outside|not visible|not stable|Timeout/i.test(l)) || 'no tap'}`);
    }
  }
  return failed;
}

// Layout faults that a tap test misses: the page scrolling sideways, a figure broken over lines, and a
// dimmed button in front that does not say why (a player taps it and nothing happens).
export async function layoutFaults(page) {
  return page.evaluate(() => {
    const faults = [];
    if (document.scrollingElement.scrollWidth > innerWidth + 1) faults.push(`page is ${document.scrollingElement.scrollWidth} px wide`);
    const shownEl = (e) => !e.closest('[hidden]') && getComputedStyle(e).visibility !== 'hidden' && e.getClientRects().length > 0;
    let front = document.getElementById('app'), z = -1;
    for (const layer of document.querySelectorAll('#app .c-layer')) {
      const lz = Number(layer.style.zIndex || 0);
      if (shownEl(layer) && lz > z) { z = lz; front = layer; }
    }
    // A popup that covers the screen keeps its own buttons (its close) on screen, however long its list.
    if (front.matches('.v-fullscreen')) {
      const popup = front.querySelector(':scope > .c-popup');
      popup.scrollTop = 0;
      for (const b of popup.querySelectorAll(':scope > .c-button, :scope > .c-hbox > .c-button')) {
        const r = b.getBoundingClientRect();
        if (shownEl(b) && (r.top < -0.5 || r.bottom > innerHeight + 0.5)) faults.push(`${b.getAttribute('data-path')}: "${b.textContent.trim()}" off the screen until the popup is scrolled`);
      }
    }
    for (const b of front.querySelectorAll('button.c-button:disabled')) {
      const why = b.querySelector(':scope > .why');
      if (shownEl(b) && !(why && shownEl(why) && why.textContent.trim())) faults.push(`${b.getAttribute('data-path')}: "${b.textContent.trim()}" dimmed with no reason`);
    }
    for (const e of document.querySelectorAll('#app .c-label, #app .c-rich, #app .c-button')) {
      if (e.closest('[hidden]') || !e.getClientRects().length) continue;
      const text = e.textContent.trim();
      const caption = e.matches('.c-button') && e.querySelector(':scope > .t');
      const [cb, bb] = caption ? [caption.getBoundingClientRect(), e.getBoundingClientRect()] : [];
      if (caption && cb.width && (cb.left < bb.left - 0.5 || cb.right > bb.right + 0.5)) faults.push(`${e.getAttribute('data-path')}: "${text}" wider than its button`);
      // Text that runs past a side of the screen is cut there (unless it ends in an ellipsis by design);
      // an ellipsis must still leave a word to read.
      if (getComputedStyle(e).textOverflow === 'ellipsis') {
        const left = Math.floor(text.length * e.clientWidth / e.scrollWidth);
        if (e.scrollWidth > e.clientWidth + 1 && left < Math.min(6, text.length)) faults.push(`${e.getAttribute('data-path')}: "${text.slice(0, 30)}" cut to ${left} letters`);
      } else {
        const range = document.createRange();
        range.selectNodeContents(e);
        const cut = [...range.getClientRects()].some((r) => r.width > 0 && (r.left < -0.5 || r.right > innerWidth + 0.5));
        if (cut) faults.push(`${e.getAttribute('data-path')}: "${text.slice(0, 30)}" cut at the side of the screen`);
      }
      if (!/^[-+−$€£\d.,\s%×]+$/.test(text) || !/\d\d/.test(text)) continue;
      const tops = [];
      const walker = document.createTreeWalker(e, NodeFilter.SHOW_TEXT);
      for (let n = walker.nextNode(); n; n = walker.nextNode()) {
        const range = document.createRange();
        range.selectNodeContents(n);
        for (const r of range.getClientRects()) if (r.width > 0) tops.push(r.top);
      }
      const em = parseFloat(getComputedStyle(e).fontSize);
      tops.sort((a, b) => a - b);
      const lines = { size: tops.filter((t, i) => i === 0 || t - tops[i - 1] > em / 2).length };
      if (lines.size > 1) faults.push(`${e.getAttribute('data-path')}: "${text}" broken over ${lines.size} lines`);
    }
    return faults;
  });
}

let axeSource = null;
// axe-core on the page (or the front popup): the serious and critical findings, as "rule: target".
export async function axeFindings(page, { skip = [] } = {}) {
  axeSource ??= readFileSync(join(repo, 'node_modules', 'axe-core', 'axe.min.js'), 'utf8');
  if (!(await page.evaluate(() => !!window.axe))) await page.evaluate(axeSource);
  const found = await page.evaluate(async () => {
    const r = await window.axe.run(document, { resultTypes: ['violations'] });
    return r.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .map((v) => ({ id: v.id, targets: v.nodes.slice(0, 4).map((n) => `${n.target.join(' ')} ${n.failureSummary ? '(' + n.failureSummary.split('\n').slice(1, 2).join('').trim() + ')' : ''}`) }));
  });
  return found.filter((v) => !skip.includes(v.id)).map((v) => `${v.id}: ${v.targets.join('; ')}`);
}
