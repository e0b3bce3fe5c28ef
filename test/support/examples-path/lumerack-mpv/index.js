'use strict';
// `require('lumerack-mpv')` inside an example run by example-runner.js, which
// puts this folder on NODE_PATH: the build under test, with the players it
// makes watched by the runner.
module.exports = require('../../example-runner').packageUnderTest;
