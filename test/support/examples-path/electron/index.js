'use strict';
// `require('electron')` in a preload script run by example-runner.js (this
// folder is on NODE_PATH): the stand-in of the page whose script runs.
const { pages } = require('../../fake-electron');

if (pages.current === null) throw new Error('require("electron") outside a stand-in page');
module.exports = pages.current.electron;
