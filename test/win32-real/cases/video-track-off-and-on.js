'use strict';
// The video track switched off and on again while the test pattern plays,
// with the mpv options in OPTIONS (JSON) set before attach.
const { MpvPlayer, real, report } = require('../../support/real-case');
(async () => {
  const hostId = real.hostWindow(480, 360);
  const rect = { x: 40, y: 40, width: 320, height: 240 };
  const { player } = real.startPlayer(MpvPlayer, hostId, rect, { options: JSON.parse(process.env.OPTIONS) });
  await real.playing(player);
  const off = player.setProperty('vid', 'no');
  const voWhileOff = player.getProperty('current-vo');
  const on = player.setProperty('vid', 'auto');
  const { image, ...shot } = await real.videoOver(hostId, rect);
  report({ off, voWhileOff, on, shot });
  process.exit(0);
})();
