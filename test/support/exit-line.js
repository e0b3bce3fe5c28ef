'use strict';
// Preloaded (--require) into every child process the tests start: prints
// the code the child's own Node.js process ends with, from its 'exit'
// event, which Node emits however JavaScript ends the process (the event
// loop done, process.exit(), an uncaught exception). Registered before
// anything else, so every later listener, the add-on's own among them,
// still runs after it. Workers get the preload too and print nothing: only
// the process's end counts. Why a child proves its end this way:
// childStatus in child.js.
const { isMainThread } = require('node:worker_threads');
const { EXIT_LINE } = require('./exit-status');

if (isMainThread) process.on('exit', (code) => console.log(`${EXIT_LINE}${code}`));
