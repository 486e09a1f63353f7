// CTest's entry to the browser suites: skips (77) when there is no web build to test, else runs every
// *.test.mjs here with node's test runner, one file at a time.
import { spawnSync } from 'node:child_process';
import { readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { webRoot, cloudBinary, chromiumPath, headlessBinary } from './harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
try {
  webRoot();
  cloudBinary();
  headlessBinary();
  chromiumPath();
} catch (e) {
  console.log(`skipped: ${e.message}`);
  process.exit(77);
}
const files = readdirSync(here).filter((f) => f.endsWith('.test.mjs')).map((f) => join(here, f));
const r = spawnSync(process.execPath, ['--test', '--test-concurrency=1', ...files], { stdio: 'inherit' });
process.exit(r.status ?? 1);
