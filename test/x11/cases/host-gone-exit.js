'use strict';
// process.exit(6) right after the host window went, the player still held.
const { played, destroyHostAndDrop, player } = require('./host-gone-playing');

played.then(() => {
  globalThis.keep = player();
  destroyHostAndDrop();
  process.exit(6);
});
