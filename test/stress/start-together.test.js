'use strict';
// Sixteen real players whose video outputs start at the same moment, then
// half of them collected while the others play, then process.exit(): in
// one process of its own per run, many runs, several at a time.
//
// Every libmpv X11 video output opens an X input method on its own thread
// as it starts and closes it as it ends, and libX11 keeps open input methods
// in one process-wide array that it grows and clears without a lock. The
// add-on serialises libmpv's calls (native/input_method_guard_linux.cc).
// Without that, this case corrupted the C heap in about one run in 25:
// malloc's aborts ("double free or corruption", "unaligned tcache chunk"),
// a libplacebo assertion, or a video-output thread looping for ever over a
// list with a cycle. One run rarely shows it, so the suite runs it many
// times: LUMERACK_STRESS_RUNS (default 100: a 1-in-25 fault shows in 98 of
// 100 suites), LUMERACK_STRESS_JOBS at once (default 4).
//
// Run by npm run test:stress (which builds and starts Xvfb), Linux only.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const path = require('node:path');
const host = require('../../testkit/host-window');
const { settings } = require('../../testkit/paths');

const RUNS = settings.stressRuns();
const JOBS = settings.stressJobs();
const RUN_TIMEOUT_MS = 120_000;

const { supportEnv } = require('../support/child');

const START_TOGETHER = path.join(__dirname, 'cases', 'start-together.js');

function runOnce() {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, ['--expose-gc', START_TOGETHER], {
      env: { ...process.env, ...supportEnv },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (chunk) => { stdout += chunk; });
    child.stderr.on('data', (chunk) => { stderr += chunk; });
    // A hang is the same corruption: a list that came to hold a cycle.
    const timer = setTimeout(() => child.kill('SIGKILL'), RUN_TIMEOUT_MS);
    child.on('close', (status, signal) => {
      clearTimeout(timer);
      resolve({ status, signal, stdout: stdout.trim(), stderr: stderr.trim() });
    });
  });
}

async function runAll(runs, jobs) {
  const results = [];
  let next = 0;
  async function worker() {
    while (next < runs) {
      next++;
      results.push(await runOnce());
    }
  }
  await Promise.all(Array.from({ length: Math.min(jobs, runs) }, worker));
  return results;
}

const ok = (result) => result.status === 0 && result.signal === null && result.stdout === 'all playing\nhalf collected';

const describe = (result) => `status ${result.status}, signal ${result.signal}, stdout ${JSON.stringify(result.stdout)}, stderr ${JSON.stringify(result.stderr.slice(-400))}`;

test(`16 players started together, half collected, process.exit(): ${RUNS} runs`, {
  skip: process.platform !== 'linux' ? 'real libmpv with X11: Linux only' : host.displaySkip(),
  timeout: RUNS * RUN_TIMEOUT_MS,
}, async (t) => {
  const started = Date.now();
  const results = await runAll(RUNS, JOBS);
  const failed = results.filter((result) => !ok(result));
  t.diagnostic(`${results.length - failed.length} of ${results.length} runs ended cleanly in ${((Date.now() - started) / 1000).toFixed(0)} s, ${JOBS} at a time`);
  assert.deepEqual(failed.map(describe), [], `${failed.length} of ${results.length} runs failed`);
});
