'use strict';
// process.exit(3) inside a worker with storming players; the main thread
// then prints the worker's exit code and what a new player answers, and
// ends with status 8.
const path = require('node:path');
const { Worker } = require('node:worker_threads');
const { MpvPlayer } = require('./storming-players');

const worker = new Worker(path.join(__dirname, 'storming-worker.js'), { workerData: { players: 3, then: 'exit' } });
worker.once('exit', (code) => {
  const player = new MpvPlayer({ onEvent() {} });
  console.log(code, player.setProperty('pause', 'yes'));
  process.exit(8);
});
