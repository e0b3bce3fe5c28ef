'use strict';
// Requires the package as the project's own code would (the project is the
// current folder), makes a player and calls it, and reports what loaded
// from where and what the load did to the environment.
const path = require('node:path');
const { createRequire } = require('node:module');
const copy = () => Object.fromEntries(Object.entries(process.env));
const before = copy();
let report;
try {
  const { MpvPlayer } = createRequire(path.join(process.cwd(), 'app.js'))('lumerack-mpv');
  const player = new MpvPlayer({ onEvent() {} });
  const modules = require('../../../testkit/modules_win32');
  report = {
    answers: [player.setProperty('pause', 'yes'), player.getProperty('pause')],
    addon: Object.keys(require.cache).filter((file) => file.endsWith('lumerack_mpv.node')),
    libmpv: modules.moduleFileName('libmpv-2.dll'),
  };
} catch (error) {
  report = { error: error.message, cause: error.cause ? { code: error.cause.code, message: error.cause.message } : undefined };
}
const after = copy();
const pathName = Object.keys(after).find((name) => name.toUpperCase() === 'PATH');
report.changed = [...new Set([...Object.keys(before), ...Object.keys(after)])].filter((name) => before[name] !== after[name]);
report.pathBefore = before[pathName];
report.pathAfter = after[pathName];
console.log(JSON.stringify(report));
process.exit(0);
