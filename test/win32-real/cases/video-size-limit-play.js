'use strict';
// One player through every size of SIZES (JSON, [label, size] pairs):
// attached at the first, then resized to each, each large one expected at
// LARGEST on a side. Reports, for each size, the add-on's child window,
// libmpv's window inside it and whether the position moved on.
const { MpvPlayer, real, host, report } = require('../../support/real-case');
const { waitFor } = require('../../../testkit/playback');
const sizes = JSON.parse(process.env.SIZES);
const LARGEST = Number(process.env.LARGEST);
const position = (player) => Number(player.getProperty('time-pos'));
const windowsOf = (hostId) => {
  const [child] = host.children(hostId);
  return { child: host.geometry(child), libmpv: host.geometry(real.libmpvWindow(hostId)) };
};
const libmpvWindowIs = (hostId, width, height) => waitFor(() => {
  const geometry = host.geometry(real.libmpvWindow(hostId));
  return geometry !== null && geometry.width === width && geometry.height === height;
}, { what: 'libmpv\'s window at ' + width + ' x ' + height, deadlineMs: 120000 });
const playsOn = (player, past) => waitFor(() => position(player) > past, { what: 'playback past ' + past + ' s', deadlineMs: 120000 });
(async () => {
  const [[firstLabel, first], ...rest] = sizes;
  const hostId = real.hostWindow(320, 240);
  const { player, attached } = real.startPlayer(MpvPlayer, hostId, { x: 0, y: 0, width: first, height: first });
  const reports = [];
  await playsOn(player, 0.2);
  await libmpvWindowIs(hostId, LARGEST, LARGEST);
  reports.push({ label: firstLabel, how: 'attach', attached, ...windowsOf(hostId), played: true });
  player.resize(0, 0, 200, 150);
  await libmpvWindowIs(hostId, 200, 150);
  for (const [index, [label, size]] of rest.entries()) {
    const before = position(player);
    player.resize(index + 1, index + 2, size, size);
    await libmpvWindowIs(hostId, LARGEST, LARGEST);
    await playsOn(player, before);
    reports.push({ label, how: 'resize', ...windowsOf(hostId), played: position(player) > before });
  }
  report(reports);
  process.exit(0);
})();
