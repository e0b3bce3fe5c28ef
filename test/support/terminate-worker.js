'use strict';
// The child of terminateWorkerOnMessage (child.js): runs the worker that
// LUMERACK_TEST_WORKER names (a file, or source text) and terminates it once
// it posts a message; then prints 'alive' and ends with status 3, unless the
// termination ended the process first.
const { Worker } = require('node:worker_threads');

const script = process.env.LUMERACK_TEST_WORKER;
const isFile = !script.includes('\n') && script.endsWith('.js');
const worker = new Worker(script, { eval: !isFile });
worker.once('message', async () => {
  await worker.terminate();
  console.log('alive');
  process.exitCode = 3;
});
