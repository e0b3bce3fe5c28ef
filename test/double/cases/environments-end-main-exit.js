'use strict';
// process.exit(9) in the main thread while it and a worker hold storming
// players.
const path = require('node:path');
const { Worker } = require('node:worker_threads');
const { stormingPlayers } = require('./storming-players');

globalThis.players = stormingPlayers(2);
const worker = new Worker(path.join(__dirname, 'storming-worker.js'), { workerData: { players: 3, then: 'post' } });
worker.once('message', () => setTimeout(() => process.exit(9), 20));
