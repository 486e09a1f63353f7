// The page around the game: settings from the address, the browser's back button, the keyboard, the
// service worker, and the wiring of the DOM renderer's input to the game's entry points.
'use strict';
(function () {
  // The game's code compiles as it downloads, from the moment this page's script runs (its download
  // started with the page, from the preload) rather than once velquor.js, a download of its own, has
  // arrived and asked for it; the loader then only instantiates the compiled module. First of all here:
  // the rest of this script need not run before it.
  var compiled = null;
  if (typeof WebAssembly === 'object' && WebAssembly.compileStreaming) {
    compiled = WebAssembly.compileStreaming(fetch('velquor.wasm', { credentials: 'same-origin' }));
    compiled.catch(function () {});  // answered in instantiateWasm
  }

  var params = new URLSearchParams(location.search);
  var args = [];
  var seed = params.get('seed');
  if (seed !== null && /^\d{1,19}$/.test(seed)) args.push('--seed', seed);

  function call(name, types, values) { Module.ccall(name, null, types, values); }
  // What the start runs once is compiled as this script streams in, off the main thread, rather than
  // on its first call: the script engine compiles a function in parentheses at once, and the minifier
  // keeps those of a function handed to a call.
  var early = Object.freeze;
  var instantiateWasm = early(function (imports, receive) {
    function fail(err) {
      console.warn('velquor: the game could not be loaded', err);
      document.body.classList.add('is-broken');
    }
    function fromBytes() {
      // A server that sends the module under another type defeats streaming: the bytes still do.
      return fetch('velquor.wasm', { credentials: 'same-origin' })
        .then(function (r) { if (!r.ok) throw new Error('HTTP ' + r.status); return r.arrayBuffer(); })
        .then(function (bytes) { return WebAssembly.instantiate(bytes, imports); })
        .then(function (r) { receive(r.instance, r.module); });
    }
    (compiled || Promise.reject(new Error('no streaming compilation')))
      .then(function (module) {
        performance.mark('velquor-compiled');  // for the timing script, as the game's own marks
        return WebAssembly.instantiate(module, imports).then(function (instance) { receive(instance, module); });
      }, fromBytes)
      .catch(fail);
    return {};
  });

  // The saved files' database, opened (on a first visit: made) while the game downloads, as Emscripten's
  // IndexedDB file system opens it (its version 21, store FILE_DATA, index timestamp); velquor.js takes it
  // over when it loads (start_early.js) instead of opening its own only then.
  var filesReady = null, filesNew = null;
  try {
    var filesDb = indexedDB.open('/velquor', 21);
    // A database made just now holds nothing: the game need not wait for it to finish opening to start.
    var isNew = null;
    filesNew = new Promise(function (resolve) { isNew = resolve; });
    filesReady = new Promise(function (resolve) {
      filesDb.onupgradeneeded = function (ev) {
        var db = filesDb.result;
        var store = db.objectStoreNames.contains('FILE_DATA') ? filesDb.transaction.objectStore('FILE_DATA') : db.createObjectStore('FILE_DATA');
        if (!store.indexNames.contains('timestamp')) store.createIndex('timestamp', 'timestamp', { unique: false });
        isNew(ev.oldVersion === 0);
      };
      filesDb.onsuccess = function () { isNew(false); resolve(filesDb.result); };
      filesDb.onerror = function () { isNew(false); resolve(null); };
    });
  } catch (e) {
    // No IndexedDB here: the game finds that out itself and keeps nothing.
  }

  // The page's local storage loads on its first use (a millisecond, on this thread): the saved files'
  // last unkept changes are read from it before the game starts (data_dir.js). Its first use is here,
  // while the game downloads.
  setTimeout(function () { try { localStorage.getItem('velquor'); } catch (e) {} }, 0);

  var screenSize = [window.innerWidth, window.innerHeight];
  window.addEventListener('resize', function () { screenSize = [window.innerWidth, window.innerHeight]; });

  var Module = window.Module = {
    arguments: args,
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    onVelquorQuit: function () {
      window.close();
      // Still open (a tab the player opened): start again, as an app relaunched from the home screen.
      setTimeout(function () { location.replace(location.pathname + location.search); }, 50);
    },
    onVelquorFailed: function () { document.body.classList.add('is-broken'); },
    // main returns once the game is set up (it lives on in the page's events), and the loader then
    // throws an exit status only to catch it again: a millisecond on the way to the first screen. Any
    // other exit, and every error, is thrown as before.
    quit: function (status, thrown) {
      if (status !== 0 || !thrown || thrown.name !== 'ExitStatus') throw thrown;
    },
    instantiateWasm: instantiateWasm,
    velquorFilesDb: filesReady,
    velquorFilesNew: filesNew,
  };

  Module.onVelquorReady = early(function () {
    var app = Module.velquorApp;
    document.body.classList.add('is-ready');
    VelquorDom.setInput({
      tap: function (id) { Module._velquor_tap(app, id); },
      toggle: function (id) { Module._velquor_toggle(app, id); },
      slide: function (id, value) { Module._velquor_slide(app, id, value); },
      type: function (id, text) { call('velquor_type', ['number', 'number', 'string'], [app, id, text]); },
      enter: function (id) { Module._velquor_enter(app, id); },
      blur: function (id) { Module._velquor_blur(app, id); },
      tab: function (id, index) { Module._velquor_tab(app, id, index); },
    });

    // One history entry of our own stays on top: the back button or gesture pops it, the game gets its
    // back action, and the entry is put back so the next back does the same.
    function holdBackEntry() {
      if (!history.state || history.state.velquor !== 'top') {
        history.replaceState({ velquor: 'base' }, '');
        history.pushState({ velquor: 'top' }, '');
      }
      window.addEventListener('popstate', function () {
        history.pushState({ velquor: 'top' }, '');
        Module._velquor_back(app);
      });
    }
    // What the first screen need not wait for comes once it is painted: writing history (a millisecond),
    // pwa.js, and the service worker, whose install fetches and caches the whole shell.
    requestAnimationFrame(function () {
      setTimeout(function () {
        holdBackEntry();
        var pwa = document.createElement('script');
        pwa.src = 'pwa.js';
        document.body.appendChild(pwa);
        registerWorker();
      }, 0);
    });

    function keyName(ev) {
      if (ev.key === 'Esc') return 'Escape';
      return ev.key.length === 1 ? ev.key.toUpperCase() : ev.key;
    }
    function isField(t) { return t && (t.tagName === 'INPUT' && t.type !== 'range' && t.type !== 'checkbox' || t.tagName === 'TEXTAREA'); }
    window.addEventListener('keydown', function (ev) {
      if (ev.repeat || ev.ctrlKey || ev.metaKey || ev.altKey || isField(ev.target)) return;
      call('velquor_key', ['number', 'string', 'number'], [app, keyName(ev), 1]);
    });
    window.addEventListener('keyup', function (ev) {
      if (ev.ctrlKey || ev.metaKey || ev.altKey || isField(ev.target)) return;
      call('velquor_key', ['number', 'string', 'number'], [app, keyName(ev), 0]);
    });

    // Raw touches too, for the gestures the game recognises itself; controls get their taps as clicks.
    window.addEventListener('pointerdown', function (ev) {
      if (ev.pointerType === 'touch') Module._velquor_touch(app, ev.clientX, ev.clientY, 1);
    }, { passive: true });
    window.addEventListener('pointerup', function (ev) {
      if (ev.pointerType === 'touch') Module._velquor_touch(app, ev.clientX, ev.clientY, 0);
    }, { passive: true });

    // The game keeps the run once a burst of taps is over; a page going away (closed, switched from,
    // frozen by the phone) ends the burst now, while a write can still be made.
    function keepNow() { Module._velquor_keep_now(app); }
    window.addEventListener('pagehide', keepNow);
    document.addEventListener('freeze', keepNow);
    document.addEventListener('visibilitychange', function () { if (document.visibilityState === 'hidden') keepNow(); });

    // The game hears of the screen's size, and of every change of it (rotation, a resized window). The
    // first size is the one read before the game drew its screen: reading it now would lay the whole
    // new page out at once, only to lay it out again when it is painted.
    function resized() { Module._velquor_resize(app, window.innerWidth, window.innerHeight); }
    window.addEventListener('resize', resized);
    Module._velquor_resize(app, screenSize[0], screenSize[1]);

    performance.mark('velquor-first-screen');
  });

  function registerWorker() {
    if ('serviceWorker' in navigator && (location.protocol === 'https:' || location.hostname === '127.0.0.1' || location.hostname === 'localhost')) {
      navigator.serviceWorker.register('sw.js').catch(function (err) { console.warn('velquor: offline mode unavailable', err); });
    }
  }
})();
