'use strict';
// process.exit(12) in the main thread while it and a worker each play a
// real player.
const path = require('node:path');
const { Worker } = require('node:worker_threads');
const { playing } = require('./playing-players');

const worker = new Worker(path.join(__dirname, 'playing-worker.js'), { workerData: { players: 1, then: 'post' } });
worker.once('message', () => playing(1).then((s) => { globalThis.sessions = s; process.exit(12); }));
