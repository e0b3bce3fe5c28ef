'use strict';
// Four workers, one after the other, each with storming players, then
// terminated; then a second load of the module in the main thread. Prints
// what each environment saw of its class, and ends with status 6.
const path = require('node:path');
const { Worker } = require('node:worker_threads');
const { MpvPlayer, stormingPlayers, describeClass } = require('./storming-players');
const { addonPath } = require('../../../testkit/addon');

// The main thread's class carries a mark that no other class may show.
MpvPlayer.marked = true;
globalThis.mainPlayers = stormingPlayers(2);
// One worker after the other: the double names a new handle by the
// process-wide last id, which workers making players at once would race for.
async function startWorkers(count) {
  const workers = [];
  const seen = [];
  for (let i = 0; i < count; i++) {
    const worker = new Worker(path.join(__dirname, 'storming-worker.js'), { workerData: { players: 3, then: 'describe' } });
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
    const second = { exports: {} };
    process.dlopen(second, addonPath());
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
