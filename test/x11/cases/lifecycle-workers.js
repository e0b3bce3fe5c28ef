'use strict';
// Three workers with two players each, terminated once each has said so;
// prints what each worker saw and ends with status 7.
const { Worker } = require('node:worker_threads');
const source = 'const { MpvPlayer } = require(process.env.TESTKIT + "/addon").load();' +
  'globalThis.players = [new MpvPlayer({ onEvent() {} }), new MpvPlayer({ onEvent() {} })];' +
  'require("node:worker_threads").parentPort.postMessage(typeof MpvPlayer);';
const workers = [0, 1, 2].map(() => new Worker(source, { eval: true }));
Promise.all(workers.map((w) => new Promise((resolve) => w.once('message', resolve))))
  .then((kinds) => Promise.all(workers.map((w) => w.terminate())).then(() => kinds))
  .then((kinds) => { console.log(kinds.join(',')); process.exitCode = 7; });
