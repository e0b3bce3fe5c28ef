'use strict';
// Sixteen real players playing one after the other in one host window, then
// the process ended by END (JSON): { "exit": status } calls
// process.exit(status), after destroying the host window where
// "destroyHost" is true; { "throw": message } throws an uncaught Error.
const { MpvPlayer } = require('../../../testkit/addon').load();
const host = require('../../../testkit/host-window');
const { waitFor } = require('../../../testkit/playback');

async function playing(count) {
  const hostId = host.create(640, 480);
  const players = [];
  for (let i = 0; i < count; i++) {
    const player = new MpvPlayer({ onEvent() {} });
    player.setProperty('gpu-sw', 'yes');
    player.setProperty('ao', 'null');
    player.attach(host.handle(hostId), (i % 4) * 160, Math.floor(i / 4) * 120, 160, 120);
    player.command('loadfile', 'av://lavfi:testsrc2=s=160x120:r=30:d=60');
    await waitFor(() => Number(player.getProperty('time-pos')) > 0.1, { what: 'playback' });
    players.push(player);
  }
  return { hostId, players };
}

const end = JSON.parse(process.env.END);
playing(16).then(({ hostId, players }) => {
  globalThis.players = players;
  setTimeout(() => {
    if ('throw' in end) throw new Error(end.throw);
    if (end.destroyHost) { host.destroy(hostId); host.sync(); }
    process.exit(end.exit);
  }, 100);
});
