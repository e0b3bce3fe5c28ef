'use strict';
// A worker for the cases against the double, with workerData.players storming
// players, which then does workerData.then: 'describe' posts what it sees
// of its class, 'post' posts 1, 'exit' calls process.exit(3) and 'throw'
// throws, each of the last two 20 ms later.
const { parentPort, workerData } = require('node:worker_threads');
const { MpvPlayer, stormingPlayers, describeClass } = require('./storming-players');

globalThis.players = stormingPlayers(workerData.players);
const then = {
  describe: () => parentPort.postMessage(describeClass(MpvPlayer)),
  post: () => parentPort.postMessage(1),
  exit: () => setTimeout(() => process.exit(3), 20),
  throw: () => setTimeout(() => { throw new Error('worker fails'); }, 20),
};
then[workerData.then]();
