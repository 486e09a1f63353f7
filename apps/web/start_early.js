// Put at the front of velquor.js. Its preInit hook runs once velquor.js has loaded, before the game's
// code has arrived: the saved files load from IndexedDB meanwhile, through the database shell.js has
// been opening since the page started.
Module['preInit'] = [function () { velquorFiles.load(); }];
