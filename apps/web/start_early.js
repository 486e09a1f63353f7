// Put at the front of velquor.js. Its preInit hook runs once velquor.js has set up the file system and
// asked for the game's code, before that code has arrived: the saved files load from IndexedDB meanwhile.
Module['preInit'] = [function () { velquor_files_load(); }];
