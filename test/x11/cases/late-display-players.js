'use strict';
// What the late-display cases share: attachTo(hostId) attaches a new
// player, with software OpenGL and no sound allowed, and playsOn(player)
// resolves once it has played.
const { MpvPlayer } = require('../../../testkit/addon').load();
const { waitFor } = require('../../../testkit/playback');
const host = require('../../../testkit/host-window');

const players = [];
function attachTo(hostId, player = new MpvPlayer({ onEvent() {} })) {
  players.push(player);
  const attached = player.attach(host.handle(hostId), 0, 0, 160, 120);
  player.setProperty('gpu-sw', 'yes');
  player.setProperty('ao', 'null');
  return { player, attached };
}
async function playsOn(player) {
  player.command('loadfile', 'av://lavfi:testsrc2=s=160x120:r=25:d=60');
  await waitFor(() => Number(player.getProperty('time-pos')) > 0.2, { what: 'playback' });
  return true;
}

module.exports = { MpvPlayer, attachTo, playsOn };
