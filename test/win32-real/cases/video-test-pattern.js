'use strict';
// The test pattern played into a player's rectangle through D3D11, two shots
// of it half a second apart: what it drew, with which video output.
const { MpvPlayer, real, report } = require('../../support/real-case');
(async () => {
  const started = Date.now();
  const hostId = real.hostWindow(480, 360);
  const rect = { x: 60, y: 40, width: 320, height: 240 };
  const { player, attached, loaded } = real.startPlayer(MpvPlayer, hostId, rect);
  await real.playing(player);
  const first = await real.videoOver(hostId, rect);
  const firstMs = Date.now() - started;
  const position = Number(player.getProperty('time-pos'));
  await real.playing(player, position + 0.5);
  const second = await real.videoOver(hostId, rect);
  const figures = ({ image, ...rest }) => rest;
  report({
    attached, loaded, firstMs,
    vo: player.getProperty('current-vo'),
    gpuApi: player.getProperty('gpu-api'),
    context: player.getProperty('current-gpu-context'),
    first: figures(first), second: figures(second),
    changed: real.changedInside(first.image, second.image, rect),
    pixels: rect.width * rect.height,
  });
  process.exit(0);
})();
