'use strict';
// The test pattern played from a current folder that holds planted DLLs
// (the test makes it the case's): what it drew and how far it played.
const { MpvPlayer, real, report } = require('../../support/real-case');
(async () => {
  const hostId = real.hostWindow();
  const rect = { x: 0, y: 0, width: 480, height: 360 };
  const { player } = real.startPlayer(MpvPlayer, hostId, rect);
  const { colours } = await real.videoOver(hostId, rect);
  await real.playing(player, 1);
  report({ colours, cwd: process.cwd(), vo: player.getProperty('current-vo'), position: Number(player.getProperty('time-pos')) });
  process.exit(0);
})();
