'use strict';
// A green clip drawn 2.67 times smaller, with the mpv options in OPTIONS
// (JSON): the render passes libmpv used, and whether the picture is whole.
const { MpvPlayer, real, host, report } = require('../../support/real-case');
const { waitFor } = require('../../../testkit/playback');
(async () => {
  const isGreen = (rgb) => ((rgb >> 8) & 0xff) > 180 && (rgb >> 16) < 110 && (rgb & 0xff) < 110;
  const rect = { x: 20, y: 20, width: 120, height: 90 };
  // Every pixel of the rectangle but a 2-pixel border, green.
  const wholeGreen = () => {
    host.sync();
    const image = real.screenOf(hostId);
    for (let y = rect.y + 2; y < rect.y + rect.height - 2; y++) {
      for (let x = rect.x + 2; x < rect.x + rect.width - 2; x++) if (!isGreen(host.pixelAt(image, x, y))) return false;
    }
    return true;
  };
  const hostId = real.hostWindow(200, 160);
  const { player } = real.startPlayer(MpvPlayer, hostId, rect, {
    source: 'av://lavfi:color=c=0x00ff00:s=320x240:r=25:d=60',
    options: JSON.parse(process.env.OPTIONS),
  });
  await real.playing(player, 0.3);
  let passes = [];
  await waitFor(() => (passes = JSON.parse(player.getProperty('vo-passes') ?? '{"fresh":[]}').fresh.map((p) => p.desc)).length > 0, { what: 'render passes' });
  const whole = await waitFor(wholeGreen, { what: 'a whole green picture', deadlineMs: 5000 }).catch(() => false);
  report({ correct: player.getProperty('correct-downscaling'), dscale: player.getProperty('dscale'), passes, whole });
  process.exit(0);
})();
