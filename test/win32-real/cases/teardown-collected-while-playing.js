'use strict';
// Four players collected while they play, one after another: how long each
// child window took to go after the drop.
const { real, host } = require('../../support/real-case');
const { start, playing, drop, collected, reportAtExit } = require('./teardown-slots');

(async () => {
  const hostId = real.hostWindow();
  const finalisedMs = [];
  for (let i = 0; i < 4; i++) {
    start(i, hostId);
    await playing(i);
    drop(i);
    finalisedMs.push(await collected(hostId));
  }
  let last = Date.now();
  reportAtExit({ finalisedMs, hostAlive: host.exists(hostId) }, () => last);
})();
