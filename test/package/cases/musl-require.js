'use strict';
// An app's script, run from its project under LIBC=musl: what the installed
// package's install step (INSTALLED) would do, and the error that
// require('lumerack-mpv') throws.
const path = require('node:path');
const { sourceBuildReason } = require(path.join(process.env.INSTALLED, 'install', 'source-build.js'));
let error;
try {
  require('lumerack-mpv');
} catch (caught) {
  error = caught.message;
}
console.log(JSON.stringify({ reason: sourceBuildReason(process.env.INSTALLED, {}), error }));
