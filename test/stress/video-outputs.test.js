'use strict';
// Real players whose video outputs start and end beside each other's, each
// case in one process of its own per run, many runs, several at a time.
// Each libmpv X11 video output opens an X display and an X input method on
// its own thread as it starts and closes them as it ends, and two of
// libX11's and libXext's process-wide lists change there without a lock:
//
// - Sixteen players started together, half of them collected while the
//   others play, then process.exit(): libX11's array of open input methods,
//   grown and cleared by XOpenIM and XCloseIM. The add-on serialises
//   libmpv's calls (native/input_method_guard_linux.cc). Without that, this
//   case corrupted the C heap in about one run in 25: malloc's aborts
//   ("double free or corruption", "unaligned tcache chunk"), a libplacebo
//   assertion, or a video-output thread looping for ever over a list with
//   a cycle.
// - Thirty players one after another, each stopped as the next one starts:
//   libXext's list of the displays that use generic events, which it frees
//   as the last one closes and makes again as the next one opens. The
//   add-on holds a display in it from its first attach on
//   (native/generic_event_guard_linux.cc). Without that, malloc aborted
//   ("malloc_consolidate(): unaligned fastbin chunk detected").
//
// One run rarely shows either, so the suite runs each many times: 100
// runs of the first (a 1-in-25 fault shows in 98 of 100 suites), 40 of the
// second (its fault showed in 1 run of 5 on a busy machine; a 1-in-10 one
// shows in 98 of 100 suites), or LUMERACK_STRESS_RUNS of each;
// LUMERACK_STRESS_JOBS at once (default 4).
//
// Run by npm run test:stress (which builds and starts Xvfb), Linux only.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const path = require('node:path');
const host = require('../../testkit/host-window');
const { settings } = require('../../testkit/paths');

const JOBS = settings.stressJobs();
const RUN_TIMEOUT_MS = 120_000;

const { supportEnv } = require('../support/child');

function runOnce(caseFile) {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, ['--expose-gc', caseFile], {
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

async function runAll(caseFile, runs, jobs) {
  const results = [];
  let next = 0;
  async function worker() {
    while (next < runs) {
      next++;
      results.push(await runOnce(caseFile));
    }
  }
  await Promise.all(Array.from({ length: Math.min(jobs, runs) }, worker));
  return results;
}

// Each case's file in cases/, and what it prints when it ends cleanly.
const CASES = {
  '16 players started together, half collected, process.exit()': { file: 'start-together.js', prints: 'all playing\nhalf collected', runs: 100 },
  '30 players one after another, each stopped as the next one starts': { file: 'one-after-another.js', prints: '30 played', runs: 40 },
};

const ok = (result, prints) => result.status === 0 && result.signal === null && result.stdout === prints;

const describe = (result) => `status ${result.status}, signal ${result.signal}, stdout ${JSON.stringify(result.stdout)}, stderr ${JSON.stringify(result.stderr.slice(-400))}`;

for (const [label, { file, prints, runs: defaultRuns }] of Object.entries(CASES)) {
  const runs = settings.stressRuns(defaultRuns);
  test(`${label}: ${runs} runs`, {
    skip: process.platform !== 'linux' ? 'real libmpv with X11: Linux only' : host.displaySkip(),
    timeout: runs * RUN_TIMEOUT_MS,
  }, async (t) => {
    const started = Date.now();
    const results = await runAll(path.join(__dirname, 'cases', file), runs, JOBS);
    const failed = results.filter((result) => !ok(result, prints));
    t.diagnostic(`${results.length - failed.length} of ${results.length} runs ended cleanly in ${((Date.now() - started) / 1000).toFixed(0)} s, ${JOBS} at a time`);
    assert.deepEqual(failed.map(describe), [], `${failed.length} of ${results.length} runs failed`);
  });
}
