'use strict';
// Eight storming players, then the process ended by END (JSON): { "exit":
// status } calls process.exit(status), { "throw": message } throws an
// uncaught Error. An 'exit' listener added before the players and one
// added after them print what they find.
const double = require('../../../testkit/double');
const { stormingPlayers } = require('../../support/storming');

const end = JSON.parse(process.env.END);
// Listeners an app adds before its first player still find it working.
process.on('exit', () => console.log('first listener:', globalThis.players[0].getProperty('volume')));
globalThis.players = stormingPlayers(8);
players[0].setProperty('volume', '42');
process.on('exit', () => {
  console.log('later listener:', double.liveHandles(), players[0].getProperty('volume'), players[0].command('stop'));
});
setTimeout(() => {
  if ('exit' in end) process.exit(end.exit);
  throw new Error(end.throw);
}, 20);
