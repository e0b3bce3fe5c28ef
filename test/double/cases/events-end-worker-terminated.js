'use strict';
// A worker with storming players, terminated while their wake-ups are in
// flight; the process then ends with status 5.
const path = require('node:path');
const { Worker } = require('node:worker_threads');
require('./storming-players');

const worker = new Worker(path.join(__dirname, 'storming-worker.js'), { workerData: { players: 4, then: 'post' } });
worker.once('message', () => setTimeout(() => worker.terminate().then(() => { process.exitCode = 5; }), 20));
