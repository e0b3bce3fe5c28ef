'use strict';
// Not a phase of its own: the fresh processes of the scale phase
// (scale.js), which forks this script and talks to it over the fork's
// message channel.
//
//   scale-process.js first MEDIA   the first player this process makes:
//                                  reports how long loading the add-on
//                                  took, how long the player held the
//                                  thread to start, its first frame, and
//                                  its teardown
//   scale-process.js many N MEDIA  N players at once, in a process that
//                                  had none: waits between the steps so the
//                                  scale phase can read this process's
//                                  memory, threads and CPU from outside
//
// Nothing native is loaded before the first message goes out, so the
// scale phase's first reading is the app before the add-on came in.
const { sleep } = require('../lib/harness');

function send(message) {
  process.send(message);
}

function nextMessage() {
  return new Promise((resolve) => process.once('message', resolve));
}

function loadNatives() {
  const { MpvPlayer } = require('../../testkit/addon').load();
  const bench = require('../lib/harness').benchNative();
  const twoPlayers = require('../lib/two-players');
  const hostWindow = require('../../testkit/host-window');
  const collection = require('../lib/collection');
  return { MpvPlayer, bench, twoPlayers, hostWindow, collection };
}

async function first(media) {
  const loadStart = process.hrtime.bigint();
  const { MpvPlayer, bench, twoPlayers, hostWindow, collection } = loadNatives();
  const loadNs = Number(process.hrtime.bigint() - loadStart);
  const host = twoPlayers.hostAt(bench, 0);
  const holder = twoPlayers.startAddonPlayer(MpvPlayer, host, media);
  const [shownAt] = await twoPlayers.firstFrames(bench, [host]);
  await sleep(200);
  const teardownHeldNs = await collection.finaliserHeldNs(
    () => {
      holder.player = null;
    },
    () => hostWindow.children(host.id).length === 0,
  );
  bench.destroyHost(host.id);
  return { loadNs, blockNs: holder.blockNs, ttffNs: Number(shownAt - holder.start), teardownHeldNs };
}

async function many(count, media) {
  send({ step: 'baseline' });
  await nextMessage();
  const { MpvPlayer, bench, twoPlayers, hostWindow, collection } = loadNatives();
  const hosts = Array.from({ length: count }, (_, slot) => twoPlayers.hostAt(bench, slot));
  const start = process.hrtime.bigint();
  const players = hosts.map((host) => twoPlayers.startAddonPlayer(MpvPlayer, host, media));
  const blockNs = Number(process.hrtime.bigint() - start);
  const shownAt = await twoPlayers.firstFrames(bench, hosts);
  send({ step: 'playing', blockNs, firstFramesNs: shownAt.map((at) => Number(at - start)) });

  const { release } = await nextMessage();
  let releaseNs = null;
  if (release) {
    const releaseStart = process.hrtime.bigint();
    await Promise.all(players.map(({ player }) => twoPlayers.releasePlayer(player)));
    releaseNs = Number(process.hrtime.bigint() - releaseStart);
  }
  const teardownNs = await collection.collectAllNs(
    () => players.splice(0),
    () => hosts.every((host) => hostWindow.children(host.id).length === 0),
  );
  for (const host of hosts) bench.destroyHost(host.id);
  return { step: 'done', releaseNs, teardownNs };
}

async function main() {
  const [mode, ...args] = process.argv.slice(2);
  if (mode === 'first') send(await first(args[0]));
  else if (mode === 'many') send(await many(Number(args[0]), args[1]));
  else throw new Error('usage: scale-process.js first MEDIA | many N MEDIA');
  process.disconnect();
}

main().catch((error) => {
  console.error(error.stack || error);
  process.exit(1);
});
