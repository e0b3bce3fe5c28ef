'use strict';
// A paused player resized twice: whether its last frame shows again over
// each new rectangle.
const { MpvPlayer, real, report } = require('../../support/real-case');
const { setTimeout: sleep } = require('node:timers/promises');
(async () => {
  const hostId = real.hostWindow(480, 360);
  const rects = [
    { x: 40, y: 40, width: 240, height: 180 },
    { x: 120, y: 60, width: 320, height: 240 },
    { x: 20, y: 100, width: 160, height: 120 },
  ];
  const { player } = real.startPlayer(MpvPlayer, hostId, rects[0]);
  await real.playing(player);
  player.setProperty('pause', 'yes');
  await real.videoOver(hostId, rects[0]);
  const position = player.getProperty('time-pos');
  const shots = [];
  for (const rect of rects.slice(1)) {
    player.resize(rect.x, rect.y, rect.width, rect.height);
    const shown = await real.videoOver(hostId, rect, { deadlineMs: 5000 }).catch(() => null);
    await sleep(200);
    shots.push({ rect, shown: shown !== null, covered: real.coveredPercent(real.screenOf(hostId), rect) });
  }
  report({ position, after: player.getProperty('time-pos'), paused: player.getProperty('pause'), shots });
  process.exit(0);
})();
