'use strict';
// Uses the package (planting-use-package.js; from a worker first, where
// FROM_WORKER is set), and reports which libmpv-2.dll the process holds and
// what the load did to the current folder and the environment.
const path = require('node:path');
const { Worker } = require('node:worker_threads');

const copy = () => Object.fromEntries(Object.entries(process.env));
const before = { env: copy(), cwd: process.cwd() };
const usePackage = path.join(__dirname, 'planting-use-package.js');
const finish = (report) => {
  const modules = require('../../../testkit/modules_win32');
  report.libmpv = modules.moduleFileName('libmpv-2.dll');
  const after = copy();
  report.changed = [...new Set([...Object.keys(before.env), ...Object.keys(after)])].filter((name) => before.env[name] !== after[name]);
  report.cwdBefore = before.cwd;
  report.cwdAfter = process.cwd();
  console.log(JSON.stringify(report));
  process.exit(0);
};
if (process.env.FROM_WORKER) {
  const worker = new Worker(usePackage);
  worker.once('message', (report) => finish({ ...report, fromWorker: true }));
  worker.once('error', (error) => finish({ error: 'the worker failed: ' + error.message }));
} else {
  require(usePackage);
  finish(globalThis.report);
}
