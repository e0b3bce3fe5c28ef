'use strict';
// A second attach of a playing player, then a resize: the children of the
// host window and the video after each.
const { MpvPlayer, real, host, report } = require('../../support/real-case');
(async () => {
  const hostId = real.hostWindow(480, 360);
  const rect = { x: 0, y: 0, width: 160, height: 120 };
  const { player } = real.startPlayer(MpvPlayer, hostId, rect);
  await real.playing(player);
  await real.videoOver(hostId, rect);
  const children = host.children(hostId);
  const again = player.attach(host.handle(hostId), 200, 200, 100, 100);
  const { image, ...stillThere } = await real.videoOver(hostId, rect);
  const moved = { x: 240, y: 180, width: 160, height: 120 };
  player.resize(moved.x, moved.y, moved.width, moved.height);
  const { image: _, ...afterResize } = await real.videoOver(hostId, moved);
  report({ again, childrenBefore: children, childrenAfter: host.children(hostId), stillThere, afterResize, position: Number(player.getProperty('time-pos')) });
  process.exit(0);
})();
