'use strict';
// process.exit() and an uncaught exception end the process without tearing
// its environment down, so no player is finalised; the add-on ends every
// live player's libmpv from the process's 'exit' event instead, before the
// exit-time clean-up of the C library and the loaded libraries. Each case
// runs in a process of its own; test/x11/process-exit.test.js does the same
// with real libmpv players playing.
const test = require('node:test');
const assert = require('node:assert/strict');
const { runChild, caseFile } = require('../support/child');

// Against the double: players with wake-ups streaming in from four threads
// each (cases/process-exit-storming.js). An 'exit' listener added after the
// players reports how many of their libmpv handles are still alive by then.
test('at process exit every live player is ended, wake-ups in flight or not', () => {
  const cases = {
    'process.exit()': { status: 3, end: { exit: 3 } },
    'an uncaught exception': { status: 1, end: { throw: 'unhandled' } },
  };
  for (const [label, { status, end }] of Object.entries(cases)) {
    const result = runChild(caseFile(__dirname, 'process-exit-storming'), { env: { END: JSON.stringify(end) } });
    assert.equal(result.status, status, `${label}: ${result.stderr}`);
    assert.deepEqual(result.stdout.split('\n'), ['first listener: 42', 'later listener: 0 null -1'], label);
  }
});
