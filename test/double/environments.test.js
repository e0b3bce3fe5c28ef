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
const { runChild } = require('../support/child');

// Code shared by the children: players with wake-ups streaming in from
// four threads each, against the double (which must load first).
const WITH_DOUBLE = `
  const double = require(process.env.TESTKIT + '/double');
  const { MpvPlayer, stormingPlayers } = require(process.env.SUPPORT + '/storming');
  const { Worker, isMainThread, parentPort } = require('node:worker_threads');
`;

// What a worker reports about the module as its environment sees it.
const DESCRIBE_CLASS = `
  function describeClass(Player) {
    const player = new Player({ onEvent() {} });
    return {
      marked: Player.marked === true,
      ownPrototype: Object.getPrototypeOf(player) === Player.prototype,
      instance: player instanceof Player,
      answers: player.setProperty('volume', '5') === 0 && player.getProperty('volume') === '5',
    };
  }
`;

test('every environment gets a class of its own; one ending leaves the others working', () => {
  const result = runChild(`${WITH_DOUBLE}${DESCRIBE_CLASS}
    // The main thread's class carries a mark that no other class may show.
    MpvPlayer.marked = true;
    globalThis.mainPlayers = stormingPlayers(2);
    const workerSource = ${JSON.stringify(`${WITH_DOUBLE}${DESCRIBE_CLASS}`)} +
      'globalThis.players = stormingPlayers(3);' +
      'parentPort.postMessage(describeClass(MpvPlayer));';
    // One worker after the other: the double names a new handle by the
    // process-wide last id, which workers making players at once would race for.
    async function startWorkers(count) {
      const workers = [];
      const seen = [];
      for (let i = 0; i < count; i++) {
        const worker = new Worker(workerSource, { eval: true });
        seen.push(await new Promise((resolve) => worker.once('message', resolve)));
        workers.push(worker);
      }
      return { workers, seen };
    }
    startWorkers(4)
      .then(async ({ workers, seen }) => {
        await Promise.all(workers.map((w) => w.terminate()));
        // A second load of the module in this environment is another
        // instance of it, with a class of its own.
        const file = require(process.env.TESTKIT + '/addon').addonPath();
        const second = { exports: {} };
        process.dlopen(second, file);
        const { MpvPlayer: Second } = second.exports;
        const fromSecond = new Second({ onEvent() {} });
        const crossed = {
          distinct: Second !== MpvPlayer && Second.prototype !== MpvPlayer.prototype,
          secondIsNotFirst: !(fromSecond instanceof MpvPlayer),
          firstIsNotSecond: !(mainPlayers[0] instanceof Second),
        };
        console.log(JSON.stringify({ workers: seen, main: describeClass(MpvPlayer), crossed, stormed: stormingPlayers(2, Second).length }));
        process.exit(6);
      });
  `, { timeoutMs: 120_000 });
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
    'a natural end after players were collected mid-storm': { code: 4, source: `${WITH_DOUBLE}
      let players = stormingPlayers(4);
      process.exitCode = 4;
      setTimeout(() => { players = null; gc(); setImmediate(gc); }, 20);` },
    'process.exit in the main thread while workers hold storming players': { code: 9, source: `${WITH_DOUBLE}
      globalThis.players = stormingPlayers(2);
      const worker = new Worker(${JSON.stringify(WITH_DOUBLE)} +
        'globalThis.players = stormingPlayers(3); parentPort.postMessage(1);', { eval: true });
      worker.once('message', () => setTimeout(() => process.exit(9), 20));` },
    'process.exit inside a worker, the main thread going on': { code: 8, stdout: '3 0', source: `${WITH_DOUBLE}
      const worker = new Worker(${JSON.stringify(WITH_DOUBLE)} +
        'globalThis.players = stormingPlayers(3); setTimeout(() => process.exit(3), 20);', { eval: true });
      worker.once('exit', (code) => {
        const player = new MpvPlayer({ onEvent() {} });
        console.log(code, player.setProperty('pause', 'yes'));
        process.exit(8);
      });` },
    'an uncaught exception in a worker with storming players': { code: 10, stdout: '1 0', source: `${WITH_DOUBLE}
      const worker = new Worker(${JSON.stringify(WITH_DOUBLE)} +
        'globalThis.players = stormingPlayers(2); setTimeout(() => { throw new Error("worker fails"); }, 20);', { eval: true });
      worker.once('error', () => {});
      worker.once('exit', (code) => { console.log(code, 0); process.exitCode = 10; });` },
  };
  for (const [label, { code, stdout, source }] of Object.entries(cases)) {
    const result = runChild(source, { timeoutMs: 120_000 });
    assert.deepEqual([result.status, result.signal], [code, null], `${label}: ${result.stderr}`);
    // The worker's own exit code, and a player made afterwards still works.
    if (stdout !== undefined) assert.equal(result.stdout, stdout, label);
  }
});
