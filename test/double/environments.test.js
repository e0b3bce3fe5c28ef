'use strict';
// Many environments in one process, and the host shutting down around live
// players. Each environment (the main thread, every worker, every load of
// the module) gets its own class; one environment ending leaves the others
// working; the process ends with the exit code it chose.
//
// lifecycle.test.js, events.test.js and video.test.js already cover a
// terminated worker with idle, storming or playing players, and
// process.exit with storming players; this file adds what they do not.
// Every case runs in a child process of its own, against the libmpv double
// (scripted wake-ups), since a fault ends the whole process;
// test/x11/environments.test.js ends the host around real libmpv players.
const test = require('node:test');
const assert = require('node:assert/strict');
const { runChild, caseFile } = require('../support/child');

test('every environment gets a class of its own; one ending leaves the others working', () => {
  const result = runChild(caseFile(__dirname, 'environments-classes'), { timeoutMs: 120_000 });
  assert.deepEqual([result.status, result.signal], [6, null], result.stderr);
  const report = JSON.parse(result.stdout);
  const own = { ownPrototype: true, instance: true, answers: true };
  assert.deepEqual(report.workers, Array(4).fill({ marked: false, ...own }), 'each worker has its own class');
  assert.deepEqual(report.main, { marked: true, ...own }, 'the main thread\'s class works after the workers ended');
  assert.deepEqual(report.crossed, { distinct: true, secondIsNotFirst: true, firstIsNotSecond: true });
  assert.equal(report.stormed, 2);
});

test('the process ends with its own exit code, whatever its environments were doing', () => {
  const cases = {
    // The players are released and collected while wake-ups still stream
    // in; the process then ends by itself, nothing left to keep it.
    'a natural end after players were collected mid-storm': { code: 4, name: 'environments-end-collected' },
    'process.exit in the main thread while workers hold storming players': { code: 9, name: 'environments-end-main-exit' },
    'process.exit inside a worker, the main thread going on': { code: 8, stdout: '3 0', name: 'environments-end-worker-exit' },
    'an uncaught exception in a worker with storming players': { code: 10, stdout: '1 0', name: 'environments-end-worker-throws' },
  };
  for (const [label, { code, stdout, name }] of Object.entries(cases)) {
    const result = runChild(caseFile(__dirname, name), { timeoutMs: 120_000 });
    assert.deepEqual([result.status, result.signal], [code, null], `${label}: ${result.stderr}`);
    // The worker's own exit code, and a player made afterwards still works.
    if (stdout !== undefined) assert.equal(result.stdout, stdout, label);
  }
});
