'use strict';
// process.exit(2) inside a worker that plays two real players; the main
// thread prints the worker's exit code and ends with status 11.
const path = require('node:path');
const { Worker } = require('node:worker_threads');
require('./playing-players');

const worker = new Worker(path.join(__dirname, 'playing-worker.js'), { workerData: { players: 2, then: 'exit' } });
worker.once('exit', (code) => { console.log(code); process.exitCode = 11; });
