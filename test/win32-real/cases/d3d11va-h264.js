'use strict';
// An h264 clip played with the fixed hwdec=d3d11va: the video on screen,
// and which decoder libmpv took.
const { MpvPlayer, real, report } = require('../../support/real-case');
(async () => {
  const hostId = real.hostWindow(480, 360);
  const rect = { x: 80, y: 60, width: 320, height: 240 };
  const { player, attached, loaded } = real.startPlayer(MpvPlayer, hostId, rect, {
    source: real.mediaFile('h264-aac.mp4'),
    // The clip has a sound track; keep the audio output out of this case.
    options: { ao: 'null' },
  });
  await real.playing(player, 0.5);
  const { image, ...shot } = await real.videoOver(hostId, rect);
  report({
    attached, loaded, shot,
    hwdec: player.getProperty('hwdec'),
    hwdecCurrent: player.getProperty('hwdec-current'),
    codec: player.getProperty('video-codec'),
    format: player.getProperty('video-params/hw-pixelformat') ?? player.getProperty('video-params/pixelformat'),
  });
  process.exit(0);
})();
