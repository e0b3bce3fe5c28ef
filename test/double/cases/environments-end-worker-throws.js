'use strict';
// An uncaught exception in a worker with storming players; the main thread
// prints the worker's exit code and ends with status 10.
const path = require('node:path');
const { Worker } = require('node:worker_threads');
require('./storming-players');

const worker = new Worker(path.join(__dirname, 'storming-worker.js'), { workerData: { players: 2, then: 'throw' } });
worker.once('error', () => {});
worker.once('exit', (code) => { console.log(code, 0); process.exitCode = 10; });
