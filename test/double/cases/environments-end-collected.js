'use strict';
// Storming players released and collected while wake-ups still stream in;
// the process then ends by itself, with status 4.
const { stormingPlayers } = require('./storming-players');

let players = stormingPlayers(4);
process.exitCode = 4;
setTimeout(() => { players = null; gc(); setImmediate(gc); }, 20);
