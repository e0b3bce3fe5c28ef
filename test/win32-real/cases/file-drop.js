// Files dragged from outside over the playing video and dropped there,
// with OLE as Explorer drags them, into a host window that takes dropped
// files, as an app's window does. The environment's LUMERACK_CASE is
// { files, options }: the names dragged, and options set on the player
// after attach.
const { MpvPlayer, real, host, report } = require('../../support/real-case');

const { files, options } = JSON.parse(process.env.LUMERACK_CASE);
const rect = { x: 60, y: 40, width: 320, height: 240 };

(async () => {
  const hostId = real.hostWindow(480, 360);
  const accepts = host.win32.acceptDrops(hostId);
  const { player } = real.startPlayer(MpvPlayer, hostId, rect, { options });
  await real.playing(player);
  await real.videoOver(hostId, rect);
  const before = { path: player.getProperty('path'), count: player.getProperty('playlist-count') };
  const origin = host.geometry(hostId); // a frameless window: its client area starts there
  const point = { x: origin.x + rect.x + rect.width / 2, y: origin.y + rect.y + rect.height / 2 };
  const drag = host.win32.dragFiles(files, point.x, point.y);
  const drops = host.win32.takeDrops();
  // Anything mpv's own drop target did would be a command on its way.
  await real.playing(player, Number(player.getProperty('time-pos')) + 0.2);
  const after = { path: player.getProperty('path'), count: player.getProperty('playlist-count') };
  report({ accepts, point, drag, drops, before, after });
  process.exit(0);
})();
