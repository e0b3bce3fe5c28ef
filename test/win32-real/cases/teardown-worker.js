'use strict';
// A worker whose player plays (teardown-worker-player.js), terminated once
// it has said so; the process then reports and ends with status 3.
const path = require('node:path');
const { report } = require('../../support/real-case');
const { Worker } = require('node:worker_threads');

const worker = new Worker(path.join(__dirname, 'teardown-worker-player.js'));
worker.once('message', async (vo) => {
  const started = Date.now();
  await worker.terminate();
  report({ vo, terminateMs: Date.now() - started, alive: true });
  process.exitCode = 3;
});
