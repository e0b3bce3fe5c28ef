'use strict';
// The package's entry: the native module's own exports object, { MpvPlayer }.
const path = require('node:path');
const { loadAddon } = require('./load');

const addon = loadAddon(path.join(__dirname, '..'));
module.exports = addon;
// Node's ESM loader finds a CommonJS module's named exports by reading its
// source, not by running it, and cannot see what loadAddon returns: this
// assignment (of the property to itself, which changes nothing) names
// MpvPlayer for it, so that `import { MpvPlayer } from 'lumerack-mpv'`
// works beside `import mpv from 'lumerack-mpv'` and require.
module.exports.MpvPlayer = addon.MpvPlayer;
