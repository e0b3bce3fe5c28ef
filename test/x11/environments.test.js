'use strict';
// The host shutting down around real libmpv players: libmpv's own threads
// (core, video output, decoder) run while the process or a worker ends.
// Each case runs in a child process of its own, since a fault ends the
// whole process. (test/double/environments.test.js covers the same with
// the double's scripted wake-ups.)
const test = require('node:test');
const assert = require('node:assert/strict');
const host = require('../../testkit/host-window');
const { runChild, caseFile } = require('../support/child');

test('the host ends while real libmpv players are playing', { skip: host.displaySkip() }, () => {
  const cases = {
    'process.exit in the main thread': { code: 5, name: 'environments-main-exit' },
    'process.exit in the main thread while a worker plays too': { code: 12, name: 'environments-main-exit-with-worker' },
    'process.exit inside a playing worker': { code: 11, stdout: '2', name: 'environments-worker-exit' },
  };
  for (const [label, { code, stdout, name }] of Object.entries(cases)) {
    const result = runChild(caseFile(__dirname, name), { timeoutMs: 120_000 });
    assert.deepEqual([result.status, result.signal], [code, null], `${label}: ${result.stderr}`);
    if (stdout !== undefined) assert.equal(result.stdout, stdout, label);
  }
});
