'use strict';
// A player stopped, then collected.
const { real, host } = require('../../support/real-case');
const { waitFor } = require('../../../testkit/playback');
const { slots, start, playing, drop, collected, reportAtExit } = require('./teardown-slots');

(async () => {
  const hostId = real.hostWindow();
  start(0, hostId);
  await playing(0);
  const stopped = slots[0].command('stop');
  // Stopped, libmpv ends its video output, and no libmpv call may be
  // made until its window has gone (see the video track case in
  // video.test.js): the wait watches the window, not libmpv.
  await waitFor(() => real.libmpvWindow(hostId) === null, { what: "libmpv's window to go after stop" });
  const idle = slots[0].getProperty('idle-active');
  const vo = slots[0].getProperty('current-vo');
  drop(0);
  const finalisedMs = await collected(hostId);
  const last = Date.now();
  reportAtExit({ stopped, idle, vo, finalisedMs, hostAlive: host.exists(hostId) }, () => last);
})();
