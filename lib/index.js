'use strict';
// The package's entry: the native module's own exports object, { MpvPlayer }.
const path = require('node:path');
const { loadAddon } = require('./load');

module.exports = loadAddon(path.join(__dirname, '..'));
