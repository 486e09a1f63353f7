// Sends the same request sequences to velquor-cloud and to the Firebase Auth emulator (firebase-tools,
// pinned in package-lock.json, started offline by this test with e-mail enumeration protection on) and
// compares status codes, error codes and the answer fields the game reads.
//
// Run by CTest as `node auth_conformance.test.mjs` with VELQUOR_CLOUD_BIN and VELQUOR_REPO set.
// Exits 77 (skipped) only when firebase-tools is not installed.
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

const repo = process.env.VELQUOR_REPO ?? path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../..');
const firebaseCli = path.join(repo, 'node_modules', 'firebase-tools', 'lib', 'bin', 'firebase.js');
const cloudBin = process.env.VELQUOR_CLOUD_BIN;
if (!fs.existsSync(firebaseCli)) {
  console.log(`SKIPPED: node_modules/firebase-tools is not installed (run scripts/install-deps); looked for ${firebaseCli}`);
  process.exit(77);
}
if (!cloudBin || !fs.existsSync(cloudBin)) {
  console.error('VELQUOR_CLOUD_BIN must name the velquor-cloud binary');
  process.exit(1);
}

const PROJECT = 'demo-velquor';
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'velquor-conformance-'));
const children = [];

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

function start(command, args, options, logName) {
  const log = fs.openSync(path.join(work, logName), 'w');
  const child = spawn(command, args, { ...options, stdio: ['ignore', log, log], detached: true });
  children.push(child);
  return child;
}

async function waitFor(check, what, seconds = 90) {
  const until = Date.now() + seconds * 1000;
  while (Date.now() < until) {
    try {
      if (await check()) return;
    } catch { /* not up yet */ }
    await new Promise((r) => setTimeout(r, 200));
  }
  throw new Error(`${what} did not start in ${seconds} s; see the logs in ${work}`);
}

const peers = {};

before(async () => {
  const [authPort, hubPort, loggingPort] = [await freePort(), await freePort(), await freePort()];
  const emuDir = path.join(work, 'emulator');
  fs.mkdirSync(emuDir);
  fs.writeFileSync(path.join(emuDir, 'firebase.json'), JSON.stringify({
    emulators: {
      auth: { host: '127.0.0.1', port: authPort },
      hub: { host: '127.0.0.1', port: hubPort },
      logging: { host: '127.0.0.1', port: loggingPort },
      ui: { enabled: false },
    },
  }));
  // Offline: no login, no update check, no usage reporting, config kept inside the work folder.
  const env = {
    ...process.env, HOME: emuDir, XDG_CONFIG_HOME: path.join(emuDir, '.config'), NO_UPDATE_NOTIFIER: '1',
    CI: 'true', FIREBASE_CLI_EXPERIMENTS: '', GOOGLE_APPLICATION_CREDENTIALS: '',
  };
  start(process.execPath, [firebaseCli, 'emulators:start', '--only', 'auth', '--project', PROJECT], { cwd: emuDir, env },
    'emulator.log');
  const emu = `http://127.0.0.1:${authPort}`;

  const cloudLog = path.join(work, 'cloud.log');
  start(cloudBin, ['--port', '0', '--data-dir', path.join(work, 'cloud-data'), '--access-log', 'off',
    '--address-attempts', '100000', '--project', PROJECT], {}, 'cloud.log');
  let cloud = '';
  await waitFor(async () => {
    const m = /listening on (http:\/\/127\.0\.0\.1:\d+)\//.exec(fs.readFileSync(cloudLog, 'utf8'));
    if (m) cloud = m[1];
    return !!m;
  }, 'velquor-cloud', 20);
  await waitFor(async () => (await (await fetch(`${emu}/`)).json()).authEmulator?.ready, 'the Auth emulator');

  const config = await fetch(`${emu}/emulator/v1/projects/${PROJECT}/config`, {
    method: 'PATCH',
    headers: { 'Content-Type': 'application/json', Authorization: 'Bearer owner' },
    body: JSON.stringify({ signIn: { allowDuplicateEmails: false }, emailPrivacyConfig: { enableImprovedEmailPrivacy: true } }),
  });
  assert.equal(config.status, 200, 'the emulator took the production-like config');

  peers.emulator = {
    base: emu,
    async code(email, mode) {
      const r = await (await fetch(`${emu}/emulator/v1/projects/${PROJECT}/oobCodes`)).json();
      const kind = mode === 'verifyEmail' ? 'VERIFY_EMAIL' : 'PASSWORD_RESET';
      const found = r.oobCodes.filter((c) => c.email === email && c.requestType === kind).pop();
      return found?.oobCode;
    },
  };
  peers.cloud = {
    base: cloud,
    async code(email, mode) {
      const dir = path.join(work, 'cloud-data', 'outbox');
      const mails = fs.readdirSync(dir).sort().reverse().map((f) => fs.readFileSync(path.join(dir, f), 'utf8'));
      const mail = mails.find((m) => m.includes(`To: ${email}\r\n`) && m.includes(`mode=${mode}&`));
      return mail && decodeURIComponent(new RegExp(`mode=${mode}&oobCode=([^&\\s]+)`).exec(mail)[1]);
    },
  };
});

after(() => {
  // Only the processes this test started, each by its own process group.
  for (const child of children) {
    try { process.kill(-child.pid, 'SIGTERM'); } catch { /* already gone */ }
  }
});

async function call(peer, op, body, { key = 'any-key', method = 'POST', contentType = 'application/json', raw } = {}) {
  const target = op.startsWith('/') ? op : `/identitytoolkit.googleapis.com/v1/accounts:${op}`;
  const url = `${peer.base}${target}${key ? (target.includes('?') ? '&' : '?') + 'key=' + key : ''}`;
  const init = { method, headers: contentType ? { 'Content-Type': contentType } : {} };
  if (method !== 'GET') init.body = raw ?? JSON.stringify(body ?? {});
  const res = await fetch(url, init);
  const text = await res.text();
  let json = null;
  try { json = JSON.parse(text); } catch { /* not JSON */ }
  const message = json?.error?.message ?? '';
  // The parser's own words after this prefix differ between any two servers; the prefix is the code.
  const code = message.startsWith('Invalid JSON payload received.') ? 'Invalid JSON payload received.' : message.split(' : ')[0];
  return { status: res.status, json, code, errorStatus: json?.error?.status };
}

function refresh(peer, token, { form = true, grant = 'refresh_token' } = {}) {
  const params = new URLSearchParams();
  if (grant) params.set('grant_type', grant);
  if (token !== undefined) params.set('refresh_token', token);
  return call(peer, '/securetoken.googleapis.com/v1/token', null, form
    ? { contentType: 'application/x-www-form-urlencoded', raw: params.toString() }
    : { raw: JSON.stringify(Object.fromEntries(params)) });
}

// The same step on both peers; returns both answers after comparing what the game depends on.
async function both(what, step, { fields = [], exact = [] } = {}) {
  const answers = {};
  for (const [name, peer] of Object.entries(peers)) answers[name] = await step(peer, name);
  const { emulator: e, cloud: c } = answers;
  const detail = `${what}\n  emulator: ${JSON.stringify(e.json)}\n  velquor-cloud: ${JSON.stringify(c.json)}`;
  assert.equal(c.status, e.status, `status of ${detail}`);
  assert.equal(c.code, e.code, `error code of ${detail}`);
  assert.equal(!!c.errorStatus, !!e.errorStatus, `presence of error.status in ${detail}`);
  for (const f of fields) {
    const pick = (j) => f.split('.').reduce((v, k) => v?.[k], j);
    assert.equal(typeof pick(c.json), typeof pick(e.json), `type of ${f} in ${detail}`);
    assert.notEqual(pick(c.json), undefined, `${f} in ${detail}`);
    if (exact.includes(f)) assert.deepEqual(pick(c.json), pick(e.json), `${f} in ${detail}`);
  }
  return answers;
}

const TOKEN_FIELDS = ['localId', 'email', 'idToken', 'refreshToken', 'expiresIn'];
const each = (answers, fn) => Promise.all(Object.entries(answers).map(([name, a]) => fn(peers[name], a, name)));

test('sign-up, sign-in, lookup and refresh answer alike', async () => {
  const up = await both('signUp', (p) => call(p, 'signUp', { email: 'Ivy@Example.com', password: 'secret123', returnSecureToken: true }),
    { fields: [...TOKEN_FIELDS, 'kind'], exact: ['email', 'expiresIn', 'kind'] });
  await both('signUp with the same e-mail in other case', (p) => call(p, 'signUp', { email: 'IVY@example.com', password: 'secret123' }));
  for (const [what, body] of [
    ['weak password', { email: 'weak@example.com', password: '12345' }],
    ['invalid e-mail', { email: 'not-an-address', password: 'secret123' }],
    ['empty e-mail and password', { email: '', password: '' }],
    ['no password', { email: 'np@example.com' }],
    ['no e-mail', { password: 'secret123' }],
  ]) await both(`signUp, ${what}`, (p) => call(p, 'signUp', body));

  await both('signInWithPassword', (p) => call(p, 'signInWithPassword', { email: 'ivy@example.com', password: 'secret123', returnSecureToken: true }),
    { fields: [...TOKEN_FIELDS, 'registered', 'kind'], exact: ['email', 'expiresIn', 'registered', 'kind'] });
  for (const [what, body] of [
    ['wrong password', { email: 'ivy@example.com', password: 'wrong-one' }],
    ['unknown account', { email: 'nobody@example.com', password: 'secret123' }],
    ['no password', { email: 'ivy@example.com' }],
    ['empty e-mail', { email: '', password: 'x' }],
  ]) await both(`signInWithPassword, ${what}`, (p) => call(p, 'signInWithPassword', body));

  await both('lookup', (p, n) => call(p, 'lookup', { idToken: up[n].json.idToken }),
    { fields: ['users.0.localId', 'users.0.email', 'users.0.emailVerified', 'users.0.createdAt', 'users.0.lastLoginAt',
      'users.0.validSince', 'users.0.passwordUpdatedAt', 'users.0.providerUserInfo.0.providerId'],
    exact: ['users.0.email', 'users.0.emailVerified', 'users.0.providerUserInfo.0.providerId'] });
  await both('lookup without a token', (p) => call(p, 'lookup', {}));
  await both('lookup with garbage', (p) => call(p, 'lookup', { idToken: 'garbage' }));

  const fresh = await both('refresh (form)', (p, n) => refresh(p, up[n].json.refreshToken),
    { fields: ['id_token', 'access_token', 'expires_in', 'refresh_token', 'token_type', 'user_id', 'project_id'],
      exact: ['expires_in', 'token_type'] });
  await each(fresh, (p, a, n) => assert.equal(a.json.user_id, up[n].json.localId));
  await both('refresh (JSON)', (p, n) => refresh(p, up[n].json.refreshToken, { form: false }), { fields: ['id_token'] });
  await both('lookup with the refreshed token', (p, n) => call(p, 'lookup', { idToken: fresh[n].json.id_token }), { fields: ['users.0.localId'] });
  await both('refresh without a token', (p) => refresh(p, undefined));
  await both('refresh with an unknown token', (p) => refresh(p, 'made-up'));
});

test('verification and password-reset codes work once on both', async () => {
  const up = await both('signUp', (p) => call(p, 'signUp', { email: 'codes@example.com', password: 'old-password', returnSecureToken: true }),
    { fields: TOKEN_FIELDS });
  await both('sendOobCode VERIFY_EMAIL', (p, n) => call(p, 'sendOobCode', { requestType: 'VERIFY_EMAIL', idToken: up[n].json.idToken }),
    { fields: ['email', 'kind'], exact: ['email', 'kind'] });
  const codes = {};
  for (const [n, p] of Object.entries(peers)) codes[n] = await p.code('codes@example.com', 'verifyEmail');
  assert.ok(codes.emulator && codes.cloud, 'both peers issued a verification code');
  await both('update with the verification code', (p, n) => call(p, 'update', { oobCode: codes[n] }),
    { fields: ['localId', 'email', 'emailVerified'], exact: ['email', 'emailVerified'] });
  await both('the verification code again', (p, n) => call(p, 'update', { oobCode: codes[n] }));
  const after = await both('refresh after verification', (p, n) => refresh(p, up[n].json.refreshToken), { fields: ['id_token'] });
  await both('lookup after verification', (p, n) => call(p, 'lookup', { idToken: after[n].json.id_token }),
    { fields: ['users.0.emailVerified'], exact: ['users.0.emailVerified'] });

  await both('sendOobCode without a type', (p) => call(p, 'sendOobCode', { email: 'codes@example.com' }));
  await both('PASSWORD_RESET without an e-mail', (p) => call(p, 'sendOobCode', { requestType: 'PASSWORD_RESET' }));
  await both('PASSWORD_RESET for an unknown e-mail', (p) => call(p, 'sendOobCode', { requestType: 'PASSWORD_RESET', email: 'ghost@example.com' }),
    { fields: ['email'], exact: ['email'] });
  await both('PASSWORD_RESET', (p) => call(p, 'sendOobCode', { requestType: 'PASSWORD_RESET', email: 'codes@example.com' }),
    { fields: ['email'], exact: ['email'] });
  for (const [n, p] of Object.entries(peers)) codes[n] = await p.code('codes@example.com', 'resetPassword');
  assert.ok(codes.emulator && codes.cloud, 'both peers issued a reset code');
  for (let i = 0; i < 2; i++) {
    await both('resetPassword check', (p, n) => call(p, 'resetPassword', { oobCode: codes[n] }),
      { fields: ['email', 'requestType'], exact: ['email', 'requestType'] });
  }
  await both('resetPassword with a weak password', (p, n) => call(p, 'resetPassword', { oobCode: codes[n], newPassword: '123' }));
  await new Promise((r) => setTimeout(r, 1100));  // see the password change test: whole seconds
  await both('resetPassword', (p, n) => call(p, 'resetPassword', { oobCode: codes[n], newPassword: 'new-password' }),
    { fields: ['email', 'requestType'], exact: ['email', 'requestType'] });
  await both('the reset code again', (p, n) => call(p, 'resetPassword', { oobCode: codes[n], newPassword: 'third-password' }));
  await both('sign in with the old password', (p) => call(p, 'signInWithPassword', { email: 'codes@example.com', password: 'old-password' }));
  await both('sign in with the new password', (p) => call(p, 'signInWithPassword', { email: 'codes@example.com', password: 'new-password' }),
    { fields: TOKEN_FIELDS });
  await both('the ID token from before the reset', (p, n) => call(p, 'lookup', { idToken: up[n].json.idToken }));
  await both('update with a made-up code', (p) => call(p, 'update', { oobCode: 'made-up' }));
  await both('resetPassword without a code', (p) => call(p, 'resetPassword', {}));
});

test('password change and account deletion answer alike', async () => {
  const up = await both('signUp', (p) => call(p, 'signUp', { email: 'change@example.com', password: 'first-pass', returnSecureToken: true }),
    { fields: TOKEN_FIELDS });
  await both('update with a weak password', (p, n) => call(p, 'update', { idToken: up[n].json.idToken, password: 'abc' }));
  // The emulator revokes by whole seconds (validSince): a token from the same second as the change would
  // still pass there, while velquor-cloud refuses it at once. Let a second pass so both must refuse it.
  await new Promise((r) => setTimeout(r, 1100));
  const changed = await both('update the password', (p, n) => call(p, 'update', { idToken: up[n].json.idToken, password: 'second-pass', returnSecureToken: true }),
    { fields: ['localId', 'email', 'idToken', 'refreshToken', 'expiresIn'], exact: ['email', 'expiresIn'] });
  await both('the ID token from before the change', (p, n) => call(p, 'lookup', { idToken: up[n].json.idToken }));
  await both('update with neither token nor code', (p) => call(p, 'update', {}));
  await both('delete', (p, n) => call(p, 'delete', { idToken: changed[n].json.idToken }), { fields: ['kind'], exact: ['kind'] });
  await both('delete again', (p, n) => call(p, 'delete', { idToken: changed[n].json.idToken }));
  await both('delete without a token', (p) => call(p, 'delete', {}));
  await both('refresh for the deleted account', (p, n) => refresh(p, changed[n].json.refreshToken));
  await both('sign in to the deleted account', (p) => call(p, 'signInWithPassword', { email: 'change@example.com', password: 'second-pass' }));
});

test('the front ends refuse malformed requests alike', async () => {
  await both('GET on an operation', (p) => call(p, 'signUp', null, { method: 'GET' }));
  await both('no API key', (p) => call(p, 'signUp', { email: 'k@example.com', password: 'secret123' }, { key: '' }));
  await both('malformed JSON', (p) => call(p, 'signUp', null, { raw: '{bad' }));
  await both('an array for a body', (p) => call(p, 'signUp', null, { raw: '[1]' }));
  await both('an encoded colon', (p) => call(p, '/identitytoolkit.googleapis.com/v1/accounts%3AsignUp', {}));
  await both('the wrong case', (p) => call(p, 'signup', {}));
  await both('an unknown operation', (p) => call(p, 'nothing', {}));
});
