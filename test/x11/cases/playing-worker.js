'use strict';
// A worker with workerData.players playing players (playing-players.js),
// which then does workerData.then: 'post' posts 1, 'exit' calls
// process.exit(2).
const { parentPort, workerData } = require('node:worker_threads');
const { playing } = require('./playing-players');

playing(workerData.players).then((s) => {
  globalThis.sessions = s;
  if (workerData.then === 'post') parentPort.postMessage(1);
  else process.exit(2);
});
