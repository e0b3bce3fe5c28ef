'use strict';
// process.exit(5) in the main thread while two real players play.
const { playing } = require('./playing-players');

playing(2).then((s) => { globalThis.sessions = s; process.exit(5); });
