// The game at every size a player brings, with touch: for every screen and popup met on the way from the
// login screen to the end of a run, each enabled control scrolls into view by what a finger can scroll
// and takes a tap; no figure breaks over lines, no caption spills out of its button, the page never
// scrolls sideways. On the first phone size axe-core checks every stop too.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { launch, phonePage, startServer } from './harness.mjs';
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
