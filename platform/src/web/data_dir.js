// The browser half of DataDir (DataDirWeb.cpp), put at the front of the web build's JavaScript. The
// folder's files live in memory, keyed by their path ('/velquor/NAME'), and are kept in IndexedDB as
// Emscripten's IndexedDB file system kept them (database '/velquor', version 21, store FILE_DATA, one
// record { timestamp, mode, contents } per path), so what earlier versions saved is read as it is.
// Every change goes to IndexedDB at once, in a transaction of its own (IndexedDB commits them in
// order). Until it has committed, a copy in localStorage stands for it: a tab closed at once loses
// nothing, since the next start puts any copy still standing back in place.
// The parts every start runs (load, open, restore, names) are compiled as the script streams in, off the
// main thread: a function in parentheses is compiled at once, and the minifier keeps those of a function
// handed to a call (Object.freeze changes nothing they are used for).
var velquorFiles = Module['velquorFiles'] = {
  root: '/velquor',  // DataDir::default_root()
  files: Object.create(null),
  db: null,
  waiting: null,  // changes made before the database has opened, stored once it has
  loading: false,
  done: false,
  then: null,

  validName: function (name) {
    return !!name && name.indexOf('/') < 0 && name.indexOf('\\') < 0 && name.indexOf('..') < 0;
  },

  // The database as shell.js opened it while the game downloaded, else opened here; null without one.
  open: Object.freeze(function () {
    if (Module['velquorFilesDb']) return Module['velquorFilesDb'];
    return new Promise(function (resolve) {
      try {
        var req = indexedDB.open(velquorFiles.root, 21);
        req.onupgradeneeded = function () {
          var db = req.result;
          var store = db.objectStoreNames.contains('FILE_DATA') ? req.transaction.objectStore('FILE_DATA') : db.createObjectStore('FILE_DATA');
          if (!store.indexNames.contains('timestamp')) store.createIndex('timestamp', 'timestamp', { unique: false });
        };
        req.onsuccess = function () { resolve(req.result); };
        req.onerror = function () { resolve(null); };
      } catch (e) {
        resolve(null);
      }
    });
  }),

  // Loads what earlier visits saved, once; then runs `then`.
  load: Object.freeze(function () {
    if (velquorFiles.loading) return;
    velquorFiles.loading = true;
    velquorFiles.waiting = [];
    var finish = function () {
      if (velquorFiles.done) return;
      velquorFiles.restore();
      velquorFiles.done = true;
      if (velquorFiles.then) velquorFiles.then();
    };
    // A database made just now has nothing to read: the game starts while it finishes opening.
    if (Module['velquorFilesNew']) Module['velquorFilesNew'].then(function (isNew) { if (isNew) finish(); });
    velquorFiles.open().then(function (db) {
      velquorFiles.db = db;
      var waiting = velquorFiles.waiting;
      velquorFiles.waiting = null;
      if (velquorFiles.done) {
        if (!db) console.warn('velquor: no IndexedDB, nothing will be kept');
        waiting.forEach(function (w) { velquorFiles.store(w[0], w[1]); });
        return;
      }
      if (!db) {
        console.warn('velquor: no IndexedDB, nothing will be kept');
        return finish();
      }
      var prefix = velquorFiles.root + '/';
      try {
        var tx = db.transaction(['FILE_DATA'], 'readonly');
        tx.objectStore('FILE_DATA').openCursor().onsuccess = function (ev) {
          var cursor = ev.target.result;
          if (!cursor) return;
          var path = cursor.key, entry = cursor.value;
          if (typeof path === 'string' && path.indexOf(prefix) === 0 && velquorFiles.validName(path.substring(prefix.length)) &&
              entry && entry.contents) {
            velquorFiles.files[path] = entry.contents instanceof Uint8Array ? entry.contents : new Uint8Array(entry.contents);
          }
          cursor.continue();
        };
        tx.oncomplete = finish;
        tx.onabort = function () {
          console.warn('velquor: saved files could not be loaded', tx.error);
          finish();
        };
      } catch (e) {
        console.warn('velquor: saved files could not be loaded', e);
        finish();
      }
    });
  }),

  // Writes and removals that had not reached IndexedDB when the last visit ended, done again.
  restore: Object.freeze(function () {
    try {
      for (var i = localStorage.length - 1; i >= 0; i--) {
        var key = localStorage.key(i);
        if (!key || key.indexOf('velquor-pending:') !== 0) continue;
        var name = key.substring(16);
        if (!velquorFiles.validName(name)) continue;
        var text = localStorage.getItem(key), carried = {};
        carried[key] = text;
        var bytes = new TextEncoder().encode(text);
        velquorFiles.files[velquorFiles.root + '/' + name] = bytes;
        velquorFiles.store([[velquorFiles.root + '/' + name, bytes]], carried);
      }
      for (var j = localStorage.length - 1; j >= 0; j--) {
        var mark = localStorage.key(j);
        if (!mark || mark.indexOf('velquor-removed:') !== 0) continue;
        var gone = mark.substring(16);
        if (!velquorFiles.validName(gone)) continue;
        var path = velquorFiles.root + '/' + gone;
        if (!(path in velquorFiles.files)) {
          localStorage.removeItem(mark);  // not there: nothing left to remove
          continue;
        }
        delete velquorFiles.files[path];
        var marks = {};
        marks[mark] = localStorage.getItem(mark);
        velquorFiles.store([[path, null]], marks);
      }
    } catch (e) {
      console.warn('velquor: unsaved changes to files could not be restored', e);
    }
  }),

  // One transaction: each [path, bytes] is put, each [path, null] deleted. The localStorage copies
  // in `carried` go once it has committed, unless rewritten meanwhile.
  store: function (changes, carried) {
    var db = velquorFiles.db;
    if (!db) {
      if (velquorFiles.waiting) velquorFiles.waiting.push([changes, carried]);
      return;
    }
    try {
      var tx = db.transaction(['FILE_DATA'], 'readwrite');
      var store = tx.objectStore('FILE_DATA');
      changes.forEach(function (c) {
        if (c[1]) store.put({ timestamp: new Date(), mode: 33206, contents: c[1] }, c[0]);
        else store.delete(c[0]);
      });
      tx.oncomplete = function () {
        try {
          for (var key in carried)
            if (localStorage.getItem(key) === carried[key]) localStorage.removeItem(key);
        } catch (e) {
        }
      };
      tx.onabort = function () { console.warn('velquor: saving to IndexedDB failed', tx.error); };
    } catch (e) {
      console.warn('velquor: saving to IndexedDB failed', e);
    }
  },

  put: function (path, name, bytes, text) {
    var carried = {};
    try {
      localStorage.removeItem('velquor-removed:' + name);  // a removal not yet carried is void now
      if (text !== null) {
        localStorage.setItem('velquor-pending:' + name, text);
        carried['velquor-pending:' + name] = text;
      }
    } catch (e) {
    }
    velquorFiles.files[path] = bytes;
    velquorFiles.store([[path, bytes]], carried);
  },

  remove: function (path, name) {
    if (!(path in velquorFiles.files)) return false;
    delete velquorFiles.files[path];
    // Until IndexedDB has it, a mark stands for the removal (each its own), and no copy may bring the file back.
    var carried = {};
    try {
      localStorage.removeItem('velquor-pending:' + name);
      var mark = Date.now() + ':' + Math.random();
      localStorage.setItem('velquor-removed:' + name, mark);
      carried['velquor-removed:' + name] = mark;
    } catch (e) {
    }
    velquorFiles.store([[path, null]], carried);
    return true;
  },

  // Both halves in one transaction: a tab closed before it commits finds the file under its old name.
  rename: function (from, to, fromName, toName) {
    if (!(from in velquorFiles.files) || to in velquorFiles.files) return false;
    var bytes = velquorFiles.files[from];
    velquorFiles.files[to] = bytes;
    delete velquorFiles.files[from];
    var carried = {};
    try {
      var copy = localStorage.getItem('velquor-pending:' + fromName);
      if (copy !== null) {
        localStorage.setItem('velquor-pending:' + toName, copy);
        localStorage.removeItem('velquor-pending:' + fromName);
        carried['velquor-pending:' + toName] = copy;
      }
    } catch (e) {
    }
    velquorFiles.store([[to, bytes], [from, null]], carried);
    return true;
  },

  names: Object.freeze(function (dir) {
    var prefix = dir + '/', out = [];
    for (var path in velquorFiles.files)
      if (path.indexOf(prefix) === 0 && path.indexOf('/', prefix.length) < 0) out.push(path.substring(prefix.length));
    return out;
  }),
};
