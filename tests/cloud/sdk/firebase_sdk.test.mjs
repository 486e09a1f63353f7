// A web developer's program on Firebase's own JavaScript SDK (the pinned `firebase` package:
// firebase/auth and the REST-based firebase/firestore/lite), run unchanged against velquor-cloud. The
// account half also runs against the Firebase Auth emulator, and both must tell the program the same.
//
// Run by CTest as `node firebase_sdk.test.mjs` with VELQUOR_CLOUD_BIN and VELQUOR_REPO set. Exits 77
// (skipped) only when the firebase package is not installed; without firebase-tools only the emulator
// comparison is left out.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const repo = process.env.VELQUOR_REPO ?? path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../..');
const cloudBin = process.env.VELQUOR_CLOUD_BIN;
const require = createRequire(path.join(repo, 'package.json'));
let sdk;
try {
  const resolve = (m) => require.resolve(m);
  sdk = {
    app: await import(resolve('firebase/app')),
    auth: await import(resolve('firebase/auth')),
    db: await import(resolve('firebase/firestore/lite')),
  };
} catch (e) {
  console.log(`SKIPPED: the firebase package is not installed (run scripts/install-deps): ${e.message}`);
  process.exit(77);
}
if (!cloudBin || !fs.existsSync(cloudBin)) {
  console.error('VELQUOR_CLOUD_BIN must name the velquor-cloud binary');
  process.exit(1);
}
const firebaseCli = path.join(repo, 'node_modules', 'firebase-tools', 'lib', 'bin', 'firebase.js');

const { initializeApp, deleteApp } = sdk.app;
const {
  getAuth, connectAuthEmulator, createUserWithEmailAndPassword, signInWithEmailAndPassword, signOut, updateProfile,
  fetchSignInMethodsForEmail, updatePassword, deleteUser, sendPasswordResetEmail, sendEmailVerification,
} = sdk.auth;
const {
  getFirestore, connectFirestoreEmulator, doc, setDoc, getDoc, updateDoc, deleteDoc, addDoc, collection, writeBatch,
  runTransaction, query, orderBy, limit, where, getDocs, terminate,
} = sdk.db;

const PROJECT = 'demo-velquor';
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'velquor-sdk-'));
const children = [];
const apps = [];
let cloud = '';
let emulator = '';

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

async function waitFor(check, what, seconds) {
  const until = Date.now() + seconds * 1000;
  while (Date.now() < until) {
    try {
      if (await check()) return;
    } catch { /* not up yet */ }
    await new Promise((r) => setTimeout(r, 200));
  }
  throw new Error(`${what} did not start in ${seconds} s; see the logs in ${work}`);
}

before(async () => {
  const cloudLog = path.join(work, 'cloud.log');
  start(cloudBin, ['--port', '0', '--data-dir', path.join(work, 'cloud-data'), '--access-log', 'off',
    '--address-attempts', '100000', '--project', PROJECT], {}, 'cloud.log');
  await waitFor(async () => {
    const m = /listening on (http:\/\/127\.0\.0\.1:\d+)\//.exec(fs.readFileSync(cloudLog, 'utf8'));
    if (m) cloud = m[1];
    return !!m;
  }, 'velquor-cloud', 20);

  if (!fs.existsSync(firebaseCli)) return;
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
  const env = {
    ...process.env, HOME: emuDir, XDG_CONFIG_HOME: path.join(emuDir, '.config'), NO_UPDATE_NOTIFIER: '1',
    CI: 'true', FIREBASE_CLI_EXPERIMENTS: '', GOOGLE_APPLICATION_CREDENTIALS: '',
  };
  start(process.execPath, [firebaseCli, 'emulators:start', '--only', 'auth', '--project', PROJECT], { cwd: emuDir, env },
    'emulator.log');
  emulator = `http://127.0.0.1:${authPort}`;
  await waitFor(async () => (await (await fetch(`${emulator}/`)).json()).authEmulator?.ready, 'the Auth emulator', 90);
  // As a current production project answers: e-mail enumeration protection on.
  const config = await fetch(`${emulator}/emulator/v1/projects/${PROJECT}/config`, {
    method: 'PATCH',
    headers: { 'Content-Type': 'application/json', Authorization: 'Bearer owner' },
    body: JSON.stringify({ signIn: { allowDuplicateEmails: false }, emailPrivacyConfig: { enableImprovedEmailPrivacy: true } }),
  });
  assert.equal(config.status, 200);
});

after(async () => {
  for (const app of apps) await deleteApp(app).catch(() => {});
  // Only the processes this test started, each by its own process group.
  for (const child of children) {
    try { process.kill(-child.pid, 'SIGTERM'); } catch { /* already gone */ }
  }
});

// A fresh app of the developer's, its Auth pointed at `authBase` and its Firestore at velquor-cloud.
function developerApp(authBase) {
  const app = initializeApp({ projectId: PROJECT, apiKey: 'demo-api-key' }, `app-${apps.length}`);
  apps.push(app);
  const auth = getAuth(app);
  connectAuthEmulator(auth, authBase, { disableWarnings: true });
  const db = getFirestore(app);
  const { hostname, port } = new URL(cloud);
  connectFirestoreEmulator(db, hostname, Number(port));
  return { app, auth, db };
}

async function outcome(step) {
  try {
    const value = await step();
    return { ok: true, value };
  } catch (e) {
    return { ok: false, code: e.code };
  }
}

// The account half: what the program sees, in a form that does not depend on ids or times.
async function accountProgram(authBase) {
  const { auth } = developerApp(authBase);
  const email = `developer@example.com`;
  const seen = {};
  const cred = await createUserWithEmailAndPassword(auth, email, 'secret123');
  seen.signedUp = { email: cred.user.email, verified: cred.user.emailVerified, uid: cred.user.uid.length > 0 };
  await updateProfile(cred.user, { displayName: 'Ivy Trader', photoURL: 'https://example.com/ivy.png' });
  seen.profile = { displayName: auth.currentUser.displayName, photoURL: auth.currentUser.photoURL };
  await cred.user.reload();
  seen.reloaded = { displayName: auth.currentUser.displayName, photoURL: auth.currentUser.photoURL };
  // A second update that names only one of the two keeps the other.
  await updateProfile(auth.currentUser, { displayName: 'Ivy T.' });
  await auth.currentUser.reload();
  seen.partial = { displayName: auth.currentUser.displayName, photoURL: auth.currentUser.photoURL };
  seen.methods = await outcome(() => fetchSignInMethodsForEmail(auth, email));
  seen.unknownMethods = await outcome(() => fetchSignInMethodsForEmail(auth, `nobody@example.com`));
  seen.verification = await outcome(() => sendEmailVerification(auth.currentUser));
  await signOut(auth);
  seen.wrongPassword = await outcome(() => signInWithEmailAndPassword(auth, email, 'wrong-pass'));
  const again = await signInWithEmailAndPassword(auth, email, 'secret123');
  seen.signedIn = { email: again.user.email, displayName: again.user.displayName, photoURL: again.user.photoURL };
  seen.reset = await outcome(() => sendPasswordResetEmail(auth, email));
  seen.newPassword = await outcome(() => updatePassword(again.user, 'secret456'));
  await signOut(auth);
  seen.oldPassword = await outcome(() => signInWithEmailAndPassword(auth, email, 'secret123'));
  const last = await signInWithEmailAndPassword(auth, email, 'secret456');
  seen.deleted = await outcome(() => deleteUser(last.user));
  seen.afterDelete = await outcome(() => signInWithEmailAndPassword(auth, email, 'secret456'));
  return seen;
}

test('the account half of the program behaves on velquor-cloud as on the Auth emulator', async (t) => {
  const ours = await accountProgram(cloud);
  assert.deepEqual(ours.profile, { displayName: 'Ivy Trader', photoURL: 'https://example.com/ivy.png' });
  assert.deepEqual(ours.reloaded, ours.profile, 'updateProfile is kept by the server');
  assert.deepEqual(ours.partial, { displayName: 'Ivy T.', photoURL: 'https://example.com/ivy.png' });
  assert.equal(ours.signedIn.displayName, 'Ivy T.');
  assert.equal(ours.wrongPassword.code, 'auth/invalid-credential');
  assert.equal(ours.oldPassword.code, 'auth/invalid-credential');
  assert.equal(ours.afterDelete.code, 'auth/invalid-credential');
  if (!emulator) return t.skip('firebase-tools is not installed: no comparison with the emulator');
  const theirs = await accountProgram(emulator);
  assert.deepEqual(ours, theirs);
});

test('documents: set, get, update, delete, add, batches, transactions and the leaderboard query', async () => {
  const { auth, db } = developerApp(cloud);
  const players = [];
  for (const [i, score] of [[0, 500], [1, 900], [2, 500], [3, 100]].values()) {
    const cred = await createUserWithEmailAndPassword(auth, `player${i}@example.com`, 'secret123');
    players.push({ uid: cred.user.uid, score, name: `Player ${i}` });
    await setDoc(doc(db, 'leaderboard', cred.user.uid), { player_name: `Player ${i}`, player_title: 'Affiliate', icon_index: i, score });
  }
  const me = players[3];
  assert.equal(auth.currentUser.uid, me.uid);
  const mine = doc(db, 'leaderboard', me.uid);
  assert.deepEqual((await getDoc(mine)).data(), { player_name: 'Player 3', player_title: 'Affiliate', icon_index: 3, score: 100 });
  assert.equal((await getDoc(doc(db, 'leaderboard', 'nobody'))).exists(), false);

  await updateDoc(mine, { score: 700 });
  assert.equal((await getDoc(mine)).data().score, 700);
  me.score = 700;
  // updateDoc of a missing document fails as in Firestore; another player's entry is not ours to write.
  await assert.rejects(updateDoc(doc(db, 'leaderboard', 'missing-entry'), { score: 1 }), (e) => e.code === 'permission-denied' || e.code === 'not-found');
  await assert.rejects(setDoc(doc(db, 'leaderboard', players[0].uid), { score: 1 }), { code: 'permission-denied' });

  // The leaderboard as the game reads it: score descending, ties by document name descending.
  const top = await getDocs(query(collection(db, 'leaderboard'), orderBy('score', 'desc'), limit(100)));
  const expected = [...players].sort((a, b) => b.score - a.score || (a.uid < b.uid ? 1 : -1)).map((p) => p.uid);
  assert.deepEqual(top.docs.map((d) => d.id), expected);
  assert.equal(top.docs[0].data().player_name, 'Player 1');
  const two = await getDocs(query(collection(db, 'leaderboard'), orderBy('score', 'desc'), limit(2)));
  assert.deepEqual(two.docs.map((d) => d.id), expected.slice(0, 2));

  // where: equality and a range on one field.
  const fives = await getDocs(query(collection(db, 'leaderboard'), where('score', '==', 500)));
  assert.deepEqual(fives.docs.map((d) => d.id), [players[0].uid, players[2].uid].sort());
  const middle = await getDocs(query(collection(db, 'leaderboard'), where('score', '>=', 500), where('score', '<', 900)));
  assert.deepEqual(middle.docs.map((d) => d.data().score), [500, 500, 700]);
  const byName = await getDocs(query(collection(db, 'leaderboard'), where('player_name', '==', 'Player 1')));
  assert.deepEqual(byName.docs.map((d) => d.id), [players[1].uid]);

  // A batch: all of it is kept, or none of it.
  const batch = writeBatch(db);
  batch.set(doc(db, 'player_profiles', me.uid), { player_name: 'Player 3', highest_score: 700 });
  batch.update(mine, { player_title: 'Kingpin' });
  await batch.commit();
  assert.equal((await getDoc(mine)).data().player_title, 'Kingpin');
  assert.equal((await getDoc(doc(db, 'player_profiles', me.uid))).data().highest_score, 700);
  const refused = writeBatch(db);
  refused.update(mine, { player_title: 'Half done' });
  refused.set(doc(db, 'leaderboard', players[0].uid), { score: 1 });
  await assert.rejects(refused.commit(), { code: 'permission-denied' });
  assert.equal((await getDoc(mine)).data().player_title, 'Kingpin', 'nothing of a refused batch is kept');

  // A transaction reads, then writes what it read plus one.
  const after = await runTransaction(db, async (tx) => {
    const snap = await tx.get(mine);
    tx.update(mine, { score: snap.data().score + 1 });
    return snap.data().score + 1;
  });
  assert.equal(after, 701);
  assert.equal((await getDoc(mine)).data().score, 701);

  // A report gets an id chosen for it; it can be written but not read back.
  const report = await addDoc(collection(db, 'username_reports'), {
    offender: players[0].uid, offending_name: 'Player 0', other: false, other_description: '', reporter: me.uid, slurs: true, threats: false,
  });
  assert.equal(report.id.length, 20);
  await assert.rejects(getDoc(report), { code: 'permission-denied' });

  await deleteDoc(mine);
  assert.equal((await getDoc(mine)).exists(), false);
  await terminate(db);
});

test('REST transactions: beginTransaction, batchGet in it, commit that aborts when a read changed, rollback', async () => {
  const { auth } = developerApp(cloud);
  const cred = await createUserWithEmailAndPassword(auth, 'rest@example.com', 'secret123');
  const token = await cred.user.getIdToken();
  const base = `${cloud}/v1/projects/${PROJECT}/databases/(default)/documents`;
  const name = `projects/${PROJECT}/databases/(default)/documents/leaderboard/${cred.user.uid}`;
  const rpc = async (what, body) => {
    const res = await fetch(`${base}:${what}`, { method: 'POST', headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'text/plain' }, body: JSON.stringify(body) });
    return { status: res.status, json: await res.json() };
  };
  const entry = (score) => ({ update: { name, fields: { player_name: { stringValue: 'R' }, player_title: { stringValue: 'T' }, icon_index: { integerValue: '0' }, score: { integerValue: String(score) } } } });

  const begun = await rpc('beginTransaction', { options: { readWrite: {} } });
  assert.equal(begun.status, 200);
  const transaction = begun.json.transaction;
  assert.match(transaction, /^[A-Za-z0-9+/]+=*$/);
  const read = await rpc('batchGet', { documents: [name], transaction });
  assert.equal(read.status, 200);
  assert.equal(read.json[0].missing, name);
  // Another writer creates the document meanwhile: the transaction's commit must fail, and write nothing.
  assert.equal((await rpc('commit', { writes: [entry(5)] })).status, 200);
  const late = await rpc('commit', { writes: [entry(99)], transaction });
  assert.equal(late.status, 409);
  assert.equal(late.json.error.status, 'ABORTED');
  const now = await rpc('batchGet', { documents: [name] });
  assert.equal(now.json[0].found.fields.score.integerValue, '5');

  const second = (await rpc('beginTransaction', {})).json.transaction;
  assert.equal((await rpc('rollback', { transaction: second })).status, 200);
  assert.equal((await rpc('commit', { writes: [entry(6)], transaction: second })).status, 400, 'a rolled-back transaction is gone');
  const third = (await rpc('beginTransaction', {})).json.transaction;
  await rpc('batchGet', { documents: [name], transaction: third });
  const done = await rpc('commit', { writes: [entry(7)], transaction: third });
  assert.equal(done.status, 200);
  assert.equal(done.json.writeResults.length, 1);
  assert.ok(done.json.commitTime);
});
