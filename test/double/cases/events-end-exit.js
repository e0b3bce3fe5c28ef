'use strict';
// process.exit(5) while storming players' wake-ups are in flight.
const { stormingPlayers } = require('./storming-players');

globalThis.players = stormingPlayers(4);
setTimeout(() => process.exit(5), 20);
