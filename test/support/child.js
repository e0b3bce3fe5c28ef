'use strict';
// Runs a script in a Node.js process of its own, for cases that may end the
// whole process when they go wrong. The script finds the test kit's
// modules under process.env.TESTKIT and the tests' own helpers under
// process.env.SUPPORT (supportEnv, for any process a test starts).
const { spawnSync } = require('node:child_process');
const { tools } = require('../../testkit/paths');

const supportEnv = Object.freeze({ SUPPORT: tools.support, TESTKIT: tools.testkit });

// `env` adds to, or overrides, this process's environment; `cwd` is its
// current folder (this process's by default).
function runChild(source, { timeoutMs = 90_000, env = {}, cwd } = {}) {
  const result = spawnSync(process.execPath, ['--expose-gc', '-e', source], {
    encoding: 'utf8',
    timeout: timeoutMs,
    cwd,
    env: { ...process.env, ...supportEnv, ...env },
  });
  return { status: result.status, signal: result.signal, stdout: (result.stdout ?? '').trim(), stderr: result.stderr };
}

// Runs `workerSource` in a worker of a child process and terminates the
// worker once it posts a message; the child then prints 'alive' and ends
// with status 3, unless the termination ended it first.
function terminateWorkerOnMessage(workerSource) {
  return runChild(`
    const { Worker } = require('node:worker_threads');
    const worker = new Worker(${JSON.stringify(workerSource)}, { eval: true });
    worker.once('message', async () => {
      await worker.terminate();
      console.log('alive');
      process.exitCode = 3;
    });
  `);
}

module.exports = { runChild, terminateWorkerOnMessage, supportEnv };
