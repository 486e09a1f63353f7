// The web build replays run logs to the same end as the native build: logs of several bots' seeded runs
// and daily challenge runs, recorded natively, replayed by velquor-headless --replay and by the wasm
// replayer under Node, compared line by line. Skipped (77) when the web build is not there.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const { VELQUOR_SIM, VELQUOR_HEADLESS, VELQUOR_WEB_REPLAY } = process.env;
if (!VELQUOR_WEB_REPLAY || !existsSync(VELQUOR_WEB_REPLAY)) {
  console.log(`no web build at ${VELQUOR_WEB_REPLAY}: skipped`);
  process.exit(77);
}
const dir = mkdtempSync(join(tmpdir(), 'velquor-web-replay-'));
let passed = 0, failed = 0;
try {
  const logs = [];
  for (const bot of ['random', 'travel', 'gambler', 'greedy', 'planner'])
    for (const seed of [5, 61, 907]) {
      const log = join(dir, `${bot}-${seed}.log`);
      execFileSync(VELQUOR_SIM, ['--runs', '1', '--bot', bot, '--seed', String(seed), '--log', log, '--histogram', join(dir, 'h.csv')]);
      logs.push(log);
    }
  // Daily challenge runs, which begin at the start menu's Daily button on their day.
  for (const bot of ['greedy', 'planner'])
    for (const day of ['2026-12-30', '2027-02-28']) {
      const log = join(dir, `daily-${bot}-${day}.log`);
      execFileSync(VELQUOR_SIM, ['--daily', day, '--bot', bot, '--log', log]);
      logs.push(log);
    }
  const web = execFileSync('node', ['--no-experimental-fetch', VELQUOR_WEB_REPLAY, ...logs], { encoding: 'utf8', maxBuffer: 64 << 20 }).trim().split('\n');
  logs.forEach((log, i) => {
    const native = execFileSync(VELQUOR_HEADLESS, ['--replay', log], { encoding: 'utf8', maxBuffer: 64 << 20 }).trim();
    const ok = JSON.parse(native).ok === true && web[i] === native;
    if (ok) passed++;
    else {
      failed++;
      console.log(`${log}: the web build replays differently\n  native: ${native.slice(0, 300)}\n  web:    ${(web[i] || '').slice(0, 300)}`);
    }
  });
} finally {
  rmSync(dir, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
