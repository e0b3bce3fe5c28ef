'use strict';
// Players against the libmpv double with a few events queued and wake-ups
// streaming in from four threads each: for the child processes (and their
// workers) of tests that end the host around them. Loads the double before
// the add-on, as testkit/double.js requires.
const double = require('../../testkit/double');
const host = require('../../testkit/host-window');
const { MpvPlayer } = require('../../testkit/addon').load();

function stormingPlayers(count, Player = MpvPlayer) {
  const players = [];
  for (let i = 0; i < count; i++) {
    const player = new Player({ onEvent() {} });
    if (!player.attach(host.handle(host.create(32, 32)))) throw new Error('attach failed');
    double.queueEvents(double.lastHandle(), 5, double.EVENT.PROPERTY_CHANGE);
    double.startStorm(double.lastHandle(), 4);
    players.push(player);
  }
  return players;
}

module.exports = { MpvPlayer, stormingPlayers };
