'use strict';
// One player through every size of SIZES (JSON, [label, size] pairs):
// attached at the first, then resized to each. Prints one line for each
// size: the child's geometry, libmpv's own idea of its window (osd-width,
// osd-height) and whether the position moved on.
const { MpvPlayer } = require('../../../testkit/addon').load();
const { attachedPlayer, waitFor } = require('../../../testkit/playback');
const host = require('../../../testkit/host-window');
const sizes = JSON.parse(process.env.SIZES);
const position = (player) => Number(player.getProperty('time-pos'));
const libmpvWindow = (player) => [player.getProperty('osd-width'), player.getProperty('osd-height')].map(Number);
const playsOn = (player, past) => waitFor(() => position(player) > past, { what: 'playback past ' + past + ' s', deadlineMs: 120000 });
const report = (label, how, player, child, played) =>
  console.log(JSON.stringify({ label, how, child: host.geometry(child), libmpv: libmpvWindow(player), played }));
(async () => {
  const [[firstLabel, first], ...rest] = sizes;
  const { player, hostId, attached } = attachedPlayer(MpvPlayer, { rect: [0, 0, first, first] });
  if (!attached) throw new Error('attach answered false');
  player.command('loadfile', 'av://lavfi:testsrc2=s=160x120:r=5:d=600');
  const [child] = host.children(hostId);
  await playsOn(player, 0.2);
  report(firstLabel, 'attach', player, child, true);
  player.resize(0, 0, 200, 150);
  await waitFor(() => libmpvWindow(player)[0] === 200, { what: 'libmpv at 200 wide' });
  for (const [index, [label, size]] of rest.entries()) {
    const before = position(player);
    player.resize(index + 1, index + 2, size, size);
    await waitFor(() => libmpvWindow(player)[0] !== 200, { what: 'libmpv at the large size', deadlineMs: 120000 });
    await playsOn(player, before);
    report(label, 'resize', player, child, position(player) > before);
  }
  process.exit(0);
})();
