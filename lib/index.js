'use strict';
// The native module's own exports object: { MpvPlayer }.
module.exports = require('../build/Release/lumerack_mpv.node');
