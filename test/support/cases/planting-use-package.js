'use strict';
// Requires the package (PACKAGE), makes a player and calls it; posts the
// report to the parent thread from a worker, else leaves it in
// globalThis.report.
const { parentPort } = require('node:worker_threads');

let report;
try {
  const { MpvPlayer } = require(process.env.PACKAGE);
  const player = new MpvPlayer({ onEvent() {} });
  report = { answers: [player.setProperty('pause', 'yes'), player.getProperty('pause')] };
} catch (error) {
  report = { error: error.message, code: error.code };
}
if (parentPort) parentPort.postMessage(report);
else globalThis.report = report;
