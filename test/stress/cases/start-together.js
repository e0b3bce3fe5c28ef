'use strict';
// Sixteen real players whose files load in one turn, so that their video
// outputs start together; half of them collected while the others play,
// then process.exit(0). Prints how far it got.
const { MpvPlayer } = require('../../../testkit/addon').load();
const host = require('../../../testkit/host-window');
const { waitFor } = require('../../../testkit/playback');
const { collectUntil } = require('../../../testkit/gc');
const { mpvCoreThreads } = require('../../../testkit/proc');
const COUNT = 16;
const CLIP = 'av://lavfi:testsrc2=s=320x180:d=60';

function attachedPlayer(hostId, i) {
  const player = new MpvPlayer({ onEvent() {} });
  player.setProperty('gpu-sw', 'yes');
  player.setProperty('ao', 'null');
  player.attach(host.handle(hostId), (i % 4) * 320, Math.floor(i / 4) * 180, 320, 180);
  return player;
}

async function main() {
  const hostId = host.create(1280, 720);
  let players = Array.from({ length: COUNT }, (_, i) => attachedPlayer(hostId, i));
  // Every file loaded in one turn: the video outputs start together.
  for (const player of players) player.command('loadfile', CLIP);
  for (const player of players) {
    await waitFor(() => Number(player.getProperty('time-pos')) > 0.2, { what: 'playback', deadlineMs: 90_000 });
  }
  console.log('all playing');
  // Half dropped and collected while the other half plays: their video
  // outputs close their input methods beside running ones.
  players = players.slice(COUNT / 2);
  const collected = await collectUntil(() => mpvCoreThreads() === COUNT / 2, 200);
  console.log(collected ? 'half collected' : 'collection incomplete: ' + mpvCoreThreads());
  globalThis.players = players;
  setTimeout(() => process.exit(0), 300);
}
main().catch((error) => { console.error(error); process.exit(2); });
