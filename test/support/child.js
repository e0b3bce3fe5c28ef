'use strict';
// Runs a script in a Node.js process of its own, for cases that may end the
// whole process when they go wrong. The script is a file (a path ending in
// .js) or, for a few lines, source text. It finds the test kit's modules
// under process.env.TESTKIT and the tests' own helpers under
// process.env.SUPPORT (supportEnv, for any process a test starts), and
// prints its exit line (exit-status.js): `status` is the one childStatus
// believes.
const { spawnSync } = require('node:child_process');
const path = require('node:path');
const { tools } = require('../../testkit/paths');
const { EXIT_LINE_ARGS, childStatus } = require('./exit-status');

const supportEnv = Object.freeze({ SUPPORT: tools.support, TESTKIT: tools.testkit });

const isScriptFile = (script) => !script.includes('\n') && script.endsWith('.js');

// A child script of the test in `dir`, by name: a file of its cases/ folder.
const caseFile = (dir, name) => path.join(dir, 'cases', `${name}.js`);

// The node arguments that run `script`, a file or source text.
const scriptArgs = (script) => (isScriptFile(script) ? [script] : ['-e', script]);

// Runs `script` with the node at `execPath` (a copy of the host, say) in
// `env`, the child's whole environment; `cwd` is its current folder (this
// process's by default).
function runScript(execPath, script, { timeoutMs = 90_000, env, cwd } = {}) {
  const result = spawnSync(execPath, ['--expose-gc', ...EXIT_LINE_ARGS, ...scriptArgs(script)], {
    encoding: 'utf8',
    timeout: timeoutMs,
    cwd,
    env,
  });
  const ended = childStatus({ status: result.status, signal: result.signal, stdout: result.stdout ?? '' });
  return { ...ended, stdout: ended.stdout.trim(), stderr: result.stderr ?? '' };
}

// runScript with this process's node and environment, where `env` adds to,
// or overrides, it.
function runChild(script, { timeoutMs, env = {}, cwd } = {}) {
  return runScript(process.execPath, script, { timeoutMs, cwd, env: { ...process.env, ...supportEnv, ...env } });
}

// The last line of JSON a child printed (its report), or null.
function lastJsonLine(stdout) {
  const lines = stdout.split('\n').filter((line) => line.startsWith('{') || line.startsWith('['));
  if (lines.length === 0) return null;
  try {
    return JSON.parse(lines[lines.length - 1]);
  } catch {
    return null;
  }
}

// Runs `worker`, a file (or a few lines of source), in a worker of a child
// process (terminate-worker.js) and terminates the worker once it posts a
// message; the child then prints 'alive' and ends with status 3, unless the
// termination ended it first.
function terminateWorkerOnMessage(worker) {
  return runChild(path.join(__dirname, 'terminate-worker.js'), { env: { LUMERACK_TEST_WORKER: worker } });
}

module.exports = { runChild, runScript, caseFile, lastJsonLine, terminateWorkerOnMessage, supportEnv };
