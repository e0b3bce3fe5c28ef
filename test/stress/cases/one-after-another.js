'use strict';
// Real players one after another, each stopped as the next one starts, so
// that one video output closes its X display while the next one opens its
// own: the moment at which libXext frees or makes its list of displays
// that use generic events. Then process.exit(0). Prints how far it got.
const { MpvPlayer } = require('../../../testkit/addon').load();
const host = require('../../../testkit/host-window');
const { waitFor } = require('../../../testkit/playback');
const COUNT = 30;
const CLIP = 'av://lavfi:testsrc2=s=320x180:d=60';
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function playingPlayer(hostId) {
  const player = new MpvPlayer({ onEvent() {} });
  player.setProperty('gpu-sw', 'yes');
  player.setProperty('ao', 'null');
  player.attach(host.handle(hostId), 0, 0, 320, 180);
  player.command('loadfile', CLIP);
  return player;
}

async function main() {
  const hostId = host.create(320, 180);
  const players = [];
  for (let i = 0; i < COUNT; i++) {
    // The last one's video output closes while this one's opens, sooner or
    // later by a few ms: stop and loadfile in one turn, or a little apart.
    players.at(-1)?.command('stop');
    await sleep(i % 4);
    const player = playingPlayer(hostId);
    players.push(player);
    await waitFor(() => Number(player.getProperty('time-pos')) > 0, { what: `player ${i} playing`, deadlineMs: 60_000 });
  }
  console.log(`${COUNT} played`);
  globalThis.players = players;
  setTimeout(() => process.exit(0), 300);
}
main().catch((error) => { console.error(error); process.exit(2); });
