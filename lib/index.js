'use strict';
// The package's entry: { MpvPlayer }, the class the native module exports.
const path = require('node:path');
const { loadAddon } = require('./load');

const { MpvPlayer } = loadAddon(path.join(__dirname, '..'));

// An object literal of names, not the native module's own exports object:
// Node's ESM loader finds a CommonJS module's named exports by reading its
// source, and sees only what is spelled out here. So both
// `import { MpvPlayer } from 'lumerack-mpv'` and `import mpv from 'lumerack-mpv'` work.
module.exports = { MpvPlayer };
