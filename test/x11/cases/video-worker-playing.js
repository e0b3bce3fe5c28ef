'use strict';
// A worker whose player plays; posts a message once it does.
const { playing } = require('./video-playing');

playing().then((s) => { globalThis.session = s; require('node:worker_threads').parentPort.postMessage('playing'); });
