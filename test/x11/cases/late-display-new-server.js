'use strict';
// An attached player's X server (the Xvfb of FIRST_PID) killed, then a
// player on another server (SECOND_DISPLAY): prints what each attach gave
// and whether the second played.
const { attachTo, playsOn } = require('./late-display-players');
const host = require('../../../testkit/host-window');
const { waitFor } = require('../../../testkit/playback');

// Attached, not playing: no video output holds a connection of libmpv's
// own to the server that goes.
const before = attachTo(host.create(200, 200)).attached;
process.kill(Number(process.env.FIRST_PID), 'SIGKILL');
(async () => {
  // Until the helper's own connection has seen the server go, its
  // requests would seem to succeed.
  await waitFor(() => !host.sync(), { what: 'the first server to go' });
  process.env.DISPLAY = process.env.SECOND_DISPLAY;
  const hostId = host.create(200, 200);
  const after = attachTo(hostId);
  const played = await playsOn(after.player);
  console.log(JSON.stringify({ before, after: after.attached, played, children: host.children(hostId).length }));
  process.exit(0);
})();
