'use strict';
// The native module's own exports object: { MpvPlayer }.
const fs = require('node:fs');
const path = require('node:path');

const build = path.join(__dirname, '..', 'build');
// npm install builds into Release; the mingw cross-build into win32-x64.
const candidates = [path.join(build, 'Release', 'lumerack_mpv.node')];
if (process.platform === 'win32') candidates.push(path.join(build, 'win32-x64', 'lumerack_mpv.node'));

module.exports = require(candidates.find((file) => fs.existsSync(file)) ?? candidates[0]);
