'use strict';
// The two ways an app gets a player, set up to play alike: the add-on's
// player in the app's own process, and the mpv program in a process of its
// own, given the host window with --wid and driven over its JSON IPC socket.
//
// Both get the same host windows (bench/native/x11_frames.cc: one window
// per player, each at a place of its own on the screen), the same options
// and the same files, and both are timed to their first frame by polling
// the host window's pixels.
const { handle: hostHandle } = require('../../testkit/host-window');
const { MpvIpc } = require('./ipc');
const { PLAYER_OPTIONS, sleep } = require('./harness');

// What libmpv sets differently from the mpv program: with these the
// program's option values are libmpv's.
const LIBMPV_DEFAULTS = [
  '--no-config', '--no-terminal', '--input-terminal=no', '--input-media-keys=no', '--input-default-bindings=no', '--input-vo-keyboard=no',
];

function mpvProgramArguments(hostId) {
  return [...LIBMPV_DEFAULTS, ...PLAYER_OPTIONS.map(([name, value]) => `--${name}=${value}`), `--wid=${hostId}`];
}

// ---- Host windows ----

// Slots of a 4 x 4 grid of 320 x 180 windows, which fits the bench's
// 1280 x 800 Xvfb screen: 16 players at once never overlap.
const HOST = { width: 320, height: 180, columns: 4, rows: 4, colour: 0x406080 };

function hostAt(bench, slot) {
  const x = (slot % HOST.columns) * HOST.width;
  const y = (Math.floor(slot / HOST.columns) % HOST.rows) * HOST.height;
  return { id: bench.createHostAt(x, y, HOST.width, HOST.height, HOST.colour), width: HOST.width, height: HOST.height };
}

// Polls every host window about once a millisecond; resolves to the
// moment (process.hrtime.bigint()) each first showed video.
async function firstFrames(bench, hosts, deadlineMs = 30_000) {
  const shownAt = hosts.map(() => null);
  const end = Date.now() + deadlineMs;
  while (shownAt.includes(null)) {
    for (let i = 0; i < hosts.length; i++) {
      if (shownAt[i] === null && bench.frameShown(hosts[i].id)) shownAt[i] = process.hrtime.bigint();
    }
    if (Date.now() > end) throw new Error(`${shownAt.filter((at) => at === null).length} of ${hosts.length} players showed no frame`);
    await sleep(1);
  }
  return shownAt;
}

// ---- The add-on's player ----

// As an app starts one: made, given `beforeAttach` ([[name, value], ...]),
// attached over its whole host window, given the two options every bench
// player gets (software OpenGL under Xvfb, no sound card) and a file.
// `blockNs` is the time this held the JavaScript thread. `onEvent` must not
// reach the player, or it is never collected.
function startAddonPlayer(MpvPlayer, host, media, onEvent = () => {}, beforeAttach = []) {
  const start = process.hrtime.bigint();
  const player = new MpvPlayer({ onEvent });
  for (const [name, value] of beforeAttach) player.setProperty(name, value);
  const attached = player.attach(hostHandle(host.id), 0, 0, host.width, host.height);
  player.setProperty('gpu-sw', 'yes');
  player.setProperty('ao', 'null');
  player.command('loadfile', media);
  const blockNs = Number(process.hrtime.bigint() - start);
  if (!attached) throw new Error('the player did not attach to its host window');
  return { player, start, blockNs };
}

// What the README recommends before a player is dropped: `stop` ends the
// file and with it libmpv's video and audio outputs (its window inside
// ours goes too), which are what makes tearing a playing player down slow.
// Resolves once both outputs are gone; with `video` false, once the audio
// output is (a player with force-window=yes keeps its video output).
async function releasePlayer(player, { video = true, deadlineMs = 5_000 } = {}) {
  player.command('stop');
  const end = Date.now() + deadlineMs;
  while ((video && player.getProperty('current-vo') !== null) || player.getProperty('current-ao') !== null) {
    if (Date.now() > end) throw new Error('stop did not release the video and audio outputs');
    await sleep(1);
  }
}

// ---- The mpv program ----

// Spawned idle with the host window, connected to, then given the file:
// the same steps as the add-on's player. Resolves once loadfile is sent;
// `connectedNs` is how long the process took to answer on its socket.
async function startMpvProgram(host, media) {
  const start = process.hrtime.bigint();
  const ipc = await MpvIpc.start(mpvProgramArguments(host.id), { retryMs: 1 });
  const connectedNs = Number(process.hrtime.bigint() - start);
  const loaded = ipc.request(['loadfile', media]);
  return { ipc, start, connectedNs, loaded };
}

module.exports = { LIBMPV_DEFAULTS, mpvProgramArguments, HOST, hostAt, firstFrames, startAddonPlayer, releasePlayer, startMpvProgram };
