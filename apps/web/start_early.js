// Put at the front of velquor.js. Its preInit hook runs once velquor.js has set up the file system and
// asked for the game's code, before that code has arrived: the saved files load from IndexedDB meanwhile,
// through the database shell.js has been opening since the page started, when it was opened as
// Emscripten's IndexedDB file system would open it.
Module['preInit'] = [function () {
  var early = Module['velquorFilesDb'];
  if (!early) return velquor_files_load();
  early.then(function (db) {
    if (db && !Module['__velquorFiles'] && IDBFS.DB_VERSION === 21 && IDBFS.DB_STORE_NAME === 'FILE_DATA') IDBFS.dbs['/velquor'] = db;
    else if (db) db.close();
    velquor_files_load();
  });
}];
