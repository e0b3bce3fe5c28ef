'use strict';
// A worker: its host window destroyed and its player dropped once it
// plays, then a message.
const { played, destroyHostAndDrop } = require('./host-gone-playing');

played.then(() => { destroyHostAndDrop(); require('node:worker_threads').parentPort.postMessage('gone'); });
