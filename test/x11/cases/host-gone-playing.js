'use strict';
// Required, plays a player in a host window of its own: `played` resolves
// once frames have been shown, destroyHostAndDrop() destroys the host
// window and drops the player, and `collected` resolves once the player is
// collected.
const { MpvPlayer } = require('../../../testkit/addon').load();
const { attachedPlayer, waitFor } = require('../../../testkit/playback');
const host = require('../../../testkit/host-window');

const collected = new Promise((resolve) => { globalThis.registry = new FinalizationRegistry(resolve); });
let session = attachedPlayer(MpvPlayer);
registry.register(session.player, 'collected');
session.player.command('loadfile', 'av://lavfi:testsrc2=s=320x240:r=25:d=60');
const played = waitFor(() => Number(session.player.getProperty('time-pos')) > 0.2, { what: 'playback' });
function destroyHostAndDrop() {
  host.destroy(session.hostId);
  host.sync();
  session = null;
}
async function collectNow() {
  for (let i = 0; i < 20; i++) { gc(); await new Promise((r) => setImmediate(r)); }
}
// The player, while it is not dropped.
const player = () => session.player;

module.exports = { collected, played, destroyHostAndDrop, collectNow, player };
