'use strict';
// Memory per player under Wine: players made, played and gone one after
// another in one Windows process, the add-on's and libmpv's alone (the
// bench's C player, bench/native/c_player.cc, with the add-on's fixed
// options, the same file and the same host window), in alternating blocks,
// so that every kind meets the process in the same state.
//
// The kinds (KINDS): the add-on's and libmpv's alone, each stopped and
// gone once its outputs have closed (the release the docs advise), or gone
// while it plays (the add-on's dropped and collected, libmpv's
// terminated); and libmpv alone with vo=null, which tells the video
// output's share (Direct3D 11, Wine's wined3d over OpenGL here). What a
// player leaves behind is the process's memory after it has gone less the
// memory before it was made. The first block of each kind is a warm-up
// (libraries loaded, heaps filled), outside the figures.
//
// Run by bench/wine-players.js (npm run bench:win-players) in a Windows
// node.exe, with LUMERACK_MPV_LIBMPV_DIR and BENCH_MEDIA_DIR set;
// BENCH_PLAYERS is the players of each kind (default 60), BENCH_KINDS the
// kinds (default all five).
const path = require('node:path');
const addon = require('../../testkit/addon');
const hostWindow = require('../../testkit/host-window');
const { processMemory, threadCount, windowCount } = require('../../testkit/modules_win32');
const { collectUntil } = require('../../testkit/gc');
const { waitFor } = require('../../testkit/playback');
const { benchNative, runPhase } = require('../lib/harness');

const PLAYERS = Number(process.env.BENCH_PLAYERS || 60);
const KIND_NAMES = (process.env.BENCH_KINDS || 'addon,libmpv,libmpvNoVideo,addonDropped,libmpvTerminated').split(',');
const BLOCK = 10;
const CLIP = path.join(process.env.BENCH_MEDIA_DIR || '.', 'players-win.mp4');
const MIB = 1024 * 1024;
const DEADLINE_MS = 60_000;

// native/mpv_player.cc's options on Windows, which attach sets.
const FIXED_OPTIONS = [
  ['vo', 'gpu-next'], ['gpu-api', 'd3d11'], ['hwdec', 'd3d11va'], ['osc', 'no'], ['keep-open', 'yes'], ['idle', 'yes'],
  ['ao', 'wasapi'], ['audio-spdif', 'ac3,eac3,dts,dts-hd,truehd'], ['audio-exclusive', 'yes'],
  ['drag-and-drop', 'no'], ['taskbar-progress', 'no'],
];

// The memory of the process as Windows counts it. Under Wine the working
// set is Linux's resident set of the process and the commit charge its
// anonymous resident memory (the heaps, thread stacks, buffers), from
// /proc/self/status; Wine counts no private bytes.
function memory() {
  const { pagefile, workingSet } = processMemory();
  return { pagefile, workingSet };
}

const slot = [];

// The add-on's player: attach, loadfile; at the end either stopped, and
// once its outputs have closed dropped and collected, or dropped and
// collected while it plays (its finaliser destroys the child window, then
// terminates libmpv).
function addonPlayer({ stopFirst }) {
  return {
    start(MpvPlayer, hostId) {
      const player = new MpvPlayer({ onEvent() {} });
      if (!player.attach(hostWindow.handle(hostId), 0, 0, 320, 180)) throw new Error('attach failed');
      player.command('loadfile', CLIP);
      slot[0] = player;
    },
    read: (name) => slot[0].getProperty(name),
    async end(hostId) {
      if (stopFirst) {
        slot[0].command('stop');
        const closed = () => slot[0].getProperty('current-vo') === null && slot[0].getProperty('current-ao') === null;
        await waitFor(closed, { what: 'the outputs to close', deadlineMs: DEADLINE_MS });
      }
      slot[0] = null;
      if (!(await collectUntil(() => hostWindow.children(hostId).length === 0, 200))) throw new Error('a player was not collected');
    },
  };
}

// libmpv alone: mpv_create, wid, mpv_initialize, the same options,
// loadfile; at the end stopCPlayer stops, waits for the outputs and
// destroys, or destroyCPlayer terminates it while it plays.
function cPlayer(options, { stopFirst }) {
  return {
    start(MpvPlayer, hostId, bench) {
      slot[0] = bench.startCPlayer(hostId, options, CLIP);
    },
    read: (name, bench) => bench.cPlayerProperty(slot[0], name),
    async end(hostId, bench) {
      const ended = stopFirst ? bench.stopCPlayer(slot[0]) : bench.destroyCPlayer(slot[0]);
      if (!ended) throw new Error('a libmpv player did not close its outputs');
      slot[0] = null;
    },
  };
}

const KINDS = {
  addon: addonPlayer({ stopFirst: true }),
  libmpv: cPlayer(FIXED_OPTIONS, { stopFirst: true }),
  libmpvNoVideo: cPlayer([...FIXED_OPTIONS, ['vo', 'null']], { stopFirst: true }),
  addonDropped: addonPlayer({ stopFirst: false }),
  libmpvTerminated: cPlayer(FIXED_OPTIONS, { stopFirst: false }),
};

// One player of a kind, made, played past 0.5 s and gone; returns the
// memory before and after.
async function onePlayer(kind, MpvPlayer, hostId, bench) {
  const before = memory();
  kind.start(MpvPlayer, hostId, bench);
  await waitFor(() => Number(kind.read('time-pos', bench)) > 0.5, { what: 'playback', deadlineMs: DEADLINE_MS });
  await kind.end(hostId, bench);
  return { before, after: memory() };
}

function add(total, { before, after }) {
  for (const part of Object.keys(total)) total[part] += after[part] - before[part];
}

async function main() {
  const { MpvPlayer } = addon.load();
  const bench = benchNative();
  const hostId = hostWindow.create(480, 270, 0x80000000, 0x202020);
  setInterval(() => hostWindow.sync(), 10).unref();
  const kinds = KIND_NAMES.map((name) => [name, KINDS[name]]);
  const left = Object.fromEntries(KIND_NAMES.map((name) => [name, { pagefile: 0, workingSet: 0 }]));
  const counted = Object.fromEntries(KIND_NAMES.map((name) => [name, 0]));
  // The second half of the counted blocks: past the heaps' plateau.
  const late = Object.fromEntries(KIND_NAMES.map((name) => [name, { pagefile: 0, workingSet: 0 }]));
  const lateCounted = Object.fromEntries(KIND_NAMES.map((name) => [name, 0]));
  const blocks = Math.ceil(PLAYERS / BLOCK) + 1;
  const start = memory();
  const threadsAtStart = threadCount();
  const series = [];
  for (let block = 0; block < blocks; block++) {
    for (const [name, kind] of kinds) {
      for (let i = 0; i < BLOCK; i++) {
        const step = await onePlayer(kind, MpvPlayer, hostId, bench);
        series.push({ kind: name, workingSetMiB: step.after.workingSet / MIB, pagefileMiB: step.after.pagefile / MIB });
        if (block === 0) continue; // the warm-up
        add(left[name], step);
        counted[name]++;
        if (block > blocks / 2) {
          add(late[name], step);
          lateCounted[name]++;
        }
      }
    }
  }
  const perPlayerKiB = Object.fromEntries(KIND_NAMES.map((name) => [name, Object.fromEntries(Object.entries(left[name]).map(([part, bytes]) => [part, bytes / counted[name] / 1024]))]));
  const lateKiB = Object.fromEntries(KIND_NAMES.map((name) => [name, Object.fromEntries(Object.entries(late[name]).map(([part, bytes]) => [part, bytes / lateCounted[name] / 1024]))]));
  return {
    players: counted,
    block: BLOCK,
    perPlayerKiB,
    late: { players: lateCounted, perPlayerKiB: lateKiB },
    startMiB: { workingSet: start.workingSet / MIB, pagefile: start.pagefile / MIB },
    endMiB: { workingSet: memory().workingSet / MIB, pagefile: memory().pagefile / MIB },
    threads: { start: threadsAtStart, end: threadCount() },
    windows: windowCount(),
    series,
  };
}

runPhase(main);
