'use strict';
// The host window destroyed while its player plays, and the player dropped
// DELAY_MS milliseconds later: what libmpv answers then, and how long the
// process takes to end after the drop.
const { real, host } = require('../../support/real-case');
const { setTimeout: sleep } = require('node:timers/promises');
const { slots, start, position, playing, drop, reportAtExit } = require('./teardown-slots');

(async () => {
  const hostId = real.hostWindow();
  start(0, hostId);
  await playing(0);
  const destroyed = host.destroy(hostId);
  await sleep(Number(process.env.DELAY_MS));
  const after = { path: slots[0].getProperty('path'), vo: slots[0].getProperty('current-vo'), position: position(0) };
  drop(0);
  const dropped = Date.now();
  reportAtExit({ destroyed, after }, () => dropped);
  // Collections that do not keep the event loop alive themselves.
  setInterval(() => gc(), 20).unref();
})();
