'use strict';
// The real libmpv-2.dll torn down in the Windows order (the child window
// first, then libmpv) while libmpv's own window thread is alive: players
// collected while they play, after stop, after the host window went, in a
// worker that is terminated, and at process exit. Each case is a process of
// its own with a time limit; a case that hangs fails on the limit. The
// cases keep their players in slots (cases/teardown-slots.js says why).
const test = require('node:test');
const assert = require('node:assert/strict');
const { runCase, runPassingCase, childOutput, caseFile } = require('../support/libmpv-win32');

test('players collected while they play, one after another', (t) => {
  const result = runPassingCase(caseFile(__dirname, 'teardown-collected-while-playing'));
  const { report } = result;
  t.diagnostic(`child window gone ${report.finalisedMs.join(', ')} ms after the drop; the process ended ${report.exitMs} ms after the last; ${result.ms} ms in all`);
  assert.equal(report.finalisedMs.length, 4);
  for (const [i, ms] of report.finalisedMs.entries()) assert.notEqual(ms, null, `player ${i} was finalised`);
  assert.equal(report.hostAlive, true, 'the host window lives on');
});

test('a player stopped, then collected', (t) => {
  const { report } = runPassingCase(caseFile(__dirname, 'teardown-stopped'));
  t.diagnostic(JSON.stringify(report));
  assert.deepEqual([report.stopped, report.idle, report.vo], [0, 'yes', null], 'stopped: idle, no video output');
  assert.notEqual(report.finalisedMs, null, 'finalised');
  assert.equal(report.hostAlive, true);
});

// The host window goes first, taking the add-on's child window and
// libmpv's own window (another thread's) with it; the player is dropped
// that long afterwards.
for (const delayMs of [0, 10, 50]) {
  test(`the host window destroyed while playing, the player collected ${delayMs} ms later`, (t) => {
    const { report } = runPassingCase(caseFile(__dirname, 'teardown-host-destroyed'), { env: { DELAY_MS: String(delayMs) } });
    t.diagnostic(`process ended ${report.exitMs} ms after the drop; libmpv then: ${JSON.stringify(report.after)}`);
    assert.equal(report.destroyed, true);
  });
}

test('a worker terminated while its player plays, the host process lives on', (t) => {
  const result = runCase(caseFile(__dirname, 'teardown-worker'));
  assert.equal(result.status, 3, childOutput(result));
  t.diagnostic(JSON.stringify(result.report));
  assert.equal(result.report.vo, 'gpu-next', 'the worker\'s player played');
});

// process.exit() and an uncaught exception end the process without
// finalising players; the add-on ends every live player's libmpv from the
// 'exit' event, under libmpv's threads still decoding and drawing.
const EXIT_CASES = {
  'process.exit() with 16 playing players': { players: 16, status: 5, end: { exit: 5 } },
  'an uncaught exception with 4 playing players': { players: 4, status: 1, end: { throw: 'unhandled' } },
};

for (const [label, { players, status, end }] of Object.entries(EXIT_CASES)) {
  test(label, (t) => {
    const result = runCase(caseFile(__dirname, 'teardown-exit'), { timeoutMs: 150_000, env: { PLAYERS: String(players), END: JSON.stringify(end) } });
    assert.deepEqual([result.status, result.signal], [status, null], childOutput(result));
    t.diagnostic(`${JSON.stringify(result.report)}; ${result.ms} ms for the process`);
    assert.equal(result.report.playing, players);
  });
}
