'use strict';
// What the cases against the double share, in every thread: the libmpv double
// (which must load first), players with wake-ups streaming in from four
// threads each, and what a thread sees of the module's class.
require('../../../testkit/double');
const { MpvPlayer, stormingPlayers } = require('../../support/storming');

function describeClass(Player) {
  const player = new Player({ onEvent() {} });
  return {
    marked: Player.marked === true,
    ownPrototype: Object.getPrototypeOf(player) === Player.prototype,
    instance: player instanceof Player,
    answers: player.setProperty('volume', '5') === 0 && player.getProperty('volume') === '5',
  };
}

module.exports = { MpvPlayer, stormingPlayers, describeClass };
