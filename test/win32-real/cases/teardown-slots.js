'use strict';
// What the teardown cases share. A player is made and dropped only in plain
// functions, and players are kept in slots by index: a suspended async
// function can keep a value it held reachable, and a player reachable is
// never collected.
const { MpvPlayer, real, host, report } = require('../../support/real-case');
const { waitFor } = require('../../../testkit/playback');
const { collectUntil } = require('../../../testkit/gc');

const slots = [];
function start(i, hostId, rect = { x: 0, y: 0, width: 320, height: 240 }) {
  slots[i] = real.startPlayer(MpvPlayer, hostId, rect).player;
}
const position = (i) => Number(slots[i].getProperty('time-pos'));
const playing = (i) => waitFor(() => position(i) > 0.2, { what: 'player ' + i + ' to play' });
function drop(i) { slots[i] = null; }
// Milliseconds from now until the player's child window is gone, which
// its finaliser does first; null when it did not go.
async function collected(hostId) {
  const dropped = Date.now();
  const gone = await collectUntil(() => host.children(hostId).length === 0, 200);
  return gone ? Date.now() - dropped : null;
}
// The process ends by itself once no player holds its event loop: the
// 'exit' event then reports how long that took after `since`.
function reportAtExit(values, since) {
  process.on('exit', (code) => report({ ...values, code, exitMs: Date.now() - since() }));
}

module.exports = { slots, start, position, playing, drop, collected, reportAtExit };
