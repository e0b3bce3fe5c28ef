'use strict';
// process.exit() and an uncaught exception with real libmpv players
// playing: the add-on ends every live player's libmpv from the process's
// 'exit' event. Each case runs in a process of its own.
// (test/double/process-exit.test.js covers the double's storming players.)
const test = require('node:test');
const assert = require('node:assert/strict');
const host = require('../../testkit/host-window');
const { runChild, caseFile } = require('../support/child');

// The real libmpv, with its video outputs drawing: exit-time clean-up under
// running players' threads corrupted the C heap (malloc aborts). Players
// start one after the other here, so that a fault shown is exit's; players
// started together are test/stress/video-outputs.test.js's
// (cases/process-exit-playing.js).
test('sixteen playing players and process.exit(), with the host window alive or gone', { skip: host.displaySkip() }, () => {
  const cases = {
    'host alive': { status: 5, end: { exit: 5 } },
    'host destroyed just before': { status: 6, end: { destroyHost: true, exit: 6 } },
    'an uncaught exception': { status: 1, end: { throw: 'unhandled' } },
  };
  for (const [label, { status, end }] of Object.entries(cases)) {
    const result = runChild(caseFile(__dirname, 'process-exit-playing'), { timeoutMs: 120_000, env: { END: JSON.stringify(end) } });
    assert.deepEqual([result.status, result.signal], [status, null], `${label}: ${result.stderr}`);
  }
});
