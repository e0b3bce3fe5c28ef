'use strict';
// Memory and resources against the real libmpv: resident memory, threads,
// file descriptors and X windows before and after
//   resources.js calls     1,000,000 getProperty and 1,000,000 command calls
//   resources.js players   1,000 players created, attached, made to play a
//                          short clip and collected
// Each starting point is taken after a warm-up, so libraries loaded and
// caches filled on first use count as the start, not as growth.
//
// BENCH_PLAYER_KIND picks the players:
//   addon    the add-on's, on the real libmpv (the default)
//   libmpv   players of libmpv alone (the bench's own C code, same options,
//            same host window): what libmpv itself leaves behind
//   double   the add-on's, on the libmpv test double: what the add-on itself
//            leaves behind, with no libmpv, GPU or decoder underneath
//   reuse    one player of the add-on given one file after another with
//            loadfile: what a video costs a player that is kept
// BENCH_CALLS and BENCH_PLAYERS change the counts.
//
// A players run also reads the resident set every SAMPLE_EVERY players,
// anonymous memory apart from file pages: the C heap keeps freed memory
// and grows to a plateau over the first few hundred players; the slope
// after it (from 30 % of the players to the end, so 300 to 1,000) is what
// a player leaves behind for good.
const PLAYER_KIND = process.env.BENCH_PLAYER_KIND || 'addon';
// Loaded before anything loads the add-on, which binds it to the double.
const double = PLAYER_KIND === 'double' ? require('../../testkit/double') : null;
const addon = require('../../testkit/addon');
const hostWindow = require('../../testkit/host-window');
const { collect, collectUntil } = require('../../testkit/gc');
const { ERROR } = require('../../testkit/client-api');
const { mpvCoreThreads, residentBytes, residentParts, threadCount, fdCount } = require('../../testkit/proc');
const { slope } = require('../lib/stats');
const { benchNative, PLAYER_OPTIONS, turns, sleep, runPhase } = require('../lib/harness');

const CALLS = Number(process.env.BENCH_CALLS || 1_000_000);
const PLAYERS = Number(process.env.BENCH_PLAYERS || 1_000);
const CLIP = 'av://lavfi:color=s=64x64:d=0.2';
// A reused player takes the two in turn, so its `path` tells the new file
// from the one before it.
const REUSE_CLIPS = [CLIP, 'av://lavfi:color=c=blue:s=64x64:d=0.2'];
const COMMAND_BATCH = 100;
const PLAY_DEADLINE_MS = 15_000;
const SAMPLE_EVERY = 10;
const SLOPE_FROM = 0.3; // of the players
const MIB = 1024 * 1024;

// `windows` counts what is left below the host windows; `heap` is what
// V8's own heap holds alive and `heapCommitted` what it has taken from the
// system for it: parts of the resident memory that are not the C heap.
function snapshot(windowCount) {
  const { heapUsed, heapTotal } = process.memoryUsage();
  return { rss: residentBytes(), heap: heapUsed, heapCommitted: heapTotal, threads: threadCount(), fds: fdCount(), windows: windowCount() };
}

// The handler reaches only `signal`, never the player.
function signalHandler(signal) {
  return () => {
    signal.events++;
  };
}

function newPlayer(MpvPlayer, hostId, signal) {
  const player = new MpvPlayer({ onEvent: signalHandler(signal) });
  if (!player.attach(hostWindow.handle(hostId), 0, 0, 64, 64)) throw new Error('attach failed');
  player.setProperty('gpu-sw', 'yes');
  player.setProperty('ao', 'null');
  return player;
}

// The C heap keeps memory it got back from freed blocks rather than hand
// it to the system at once, in one arena per thread that ever allocated
// (libmpv and Mesa start many). malloc_trim hands it back, so a count taken
// after it is memory still in use. Both ends are counted as found and then
// again after malloc_trim.
function countedSnapshot(bench, hostIds) {
  const found = snapshot(() => bench.windowCount(hostIds));
  bench.mallocTrim();
  return { ...found, rssTrimmed: residentBytes() };
}

function difference(before, after) {
  return {
    rssMiB: (after.rss - before.rss) / MIB,
    rssInUseMiB: (after.rssTrimmed - before.rssTrimmed) / MIB,
    v8HeapMiB: (after.heap - before.heap) / MIB,
    v8HeapCommittedMiB: (after.heapCommitted - before.heapCommitted) / MIB,
    threads: after.threads - before.threads,
    fds: after.fds - before.fds,
    windows: after.windows - before.windows,
  };
}

// ---- Calls ----

function getProperties(player, n) {
  for (let i = 0; i < n; i++) player.getProperty('pause');
}

// Batches with a loop turn after each, where the add-on drains the replies.
// A command libmpv refuses because too many replies are outstanding is
// sent again after another turn.
async function commands(player, n) {
  let refused = 0;
  for (let done = 0; done < n; ) {
    for (let i = 0; i < COMMAND_BATCH && done < n; i++) {
      const status = player.command('ignore');
      if (status === ERROR.EVENT_QUEUE_FULL) {
        refused++;
        break;
      }
      if (status < 0) throw new Error(`command('ignore') gave ${status}`);
      done++;
    }
    await turns(1);
  }
  await sleep(20);
  await turns(4);
  return refused;
}

async function callsRun(MpvPlayer, bench, hostIds) {
  const signal = { events: 0 };
  let player = newPlayer(MpvPlayer, hostIds[0], signal);
  getProperties(player, 20_000);
  await commands(player, 20_000);
  await collect();
  const before = countedSnapshot(bench, hostIds);
  const start = Date.now();
  getProperties(player, CALLS);
  const refused = await commands(player, CALLS);
  await collect();
  const after = countedSnapshot(bench, hostIds);
  const seconds = (Date.now() - start) / 1000;
  player = null;
  await collect();
  return { calls: CALLS, seconds, refusedCommands: refused, before, after, growth: difference(before, after) };
}

// ---- Players ----

async function playClip(player, clip = CLIP) {
  player.command('loadfile', clip);
  const deadline = Date.now() + PLAY_DEADLINE_MS;
  for (;;) {
    const played = Number(player.getProperty('time-pos')) > 0 || player.getProperty('eof-reached') === 'yes';
    if (played && player.getProperty('path') === clip) break;
    if (Date.now() > deadline) throw new Error('a player did not play its clip');
    await sleep(2);
  }
}

async function playOnce(MpvPlayer, hostId) {
  const signal = { events: 0 };
  let player = newPlayer(MpvPlayer, hostId, signal);
  await playClip(player);
  player = null;
}

// The one player of a reuse run, made on first use and dropped at the end.
const kept = { player: null, files: 0 };

// The same player made of libmpv alone; destroyed before it returns.
function playOnceWithLibmpvAlone(bench, hostId) {
  const options = [...PLAYER_OPTIONS, ['wid', String(hostId)]];
  if (!bench.playClip(options, CLIP, PLAY_DEADLINE_MS / 1000)) throw new Error('a libmpv player did not play its clip');
}

// The same calls against the double, which answers at once; done once
// onEvent has brought the command's reply.
async function playOnceOnDouble(MpvPlayer, hostId) {
  const signal = { events: 0 };
  let player = newPlayer(MpvPlayer, hostId, signal);
  player.command('loadfile', CLIP);
  player.getProperty('time-pos');
  for (let turn = 0; signal.events === 0; turn++) {
    if (turn > 1000) throw new Error('onEvent never came from the double');
    await turns(1);
  }
  player = null;
}

const liveHandles = () => (double ? double.liveHandles() : mpvCoreThreads());

async function collectAllPlayers() {
  const gone = await collectUntil(() => liveHandles() === 0);
  if (!gone) throw new Error(`${liveHandles()} players still alive after collection`);
}

const PLAY_ONCE = {
  addon: async (MpvPlayer, bench, hostId) => {
    await playOnce(MpvPlayer, hostId);
    await collectAllPlayers();
  },
  libmpv: async (MpvPlayer, bench, hostId) => playOnceWithLibmpvAlone(bench, hostId),
  double: async (MpvPlayer, bench, hostId) => {
    await playOnceOnDouble(MpvPlayer, hostId);
    await collectAllPlayers();
  },
  reuse: async (MpvPlayer, bench, hostId) => {
    kept.player ??= newPlayer(MpvPlayer, hostId, { events: 0 });
    await playClip(kept.player, REUSE_CLIPS[kept.files++ % REUSE_CLIPS.length]);
  },
};

// One player at a time, each collected before the next is made, as the
// libmpv-only players are destroyed before the next: the same number of
// players is alive at any moment either way, so the peaks match.
// Returns the resident set after every SAMPLE_EVERY players.
async function players(MpvPlayer, bench, hostId, count) {
  const series = [];
  for (let made = 0; made < count; made++) {
    await PLAY_ONCE[PLAYER_KIND](MpvPlayer, bench, hostId);
    // The double logs every call and keeps a record of every handle; its
    // log and records are not the add-on's memory.
    if (double && made % 100 === 99) double.reset();
    if ((made + 1) % SAMPLE_EVERY === 0) series.push({ players: made + 1, ...residentParts() });
  }
  if (double) double.reset();
  return series;
}

// The growth to the plateau and the slope after it, in the resident set and
// in its anonymous and file parts.
function plateauAndSlope(start, series, count) {
  const from = Math.round(count * SLOPE_FROM);
  const after = series.filter((sample) => sample.players >= from);
  const atFrom = after[0] ?? series[series.length - 1];
  const figures = {};
  for (const part of ['rss', 'anon', 'file']) {
    figures[part] = {
      toPlateauMiB: (atFrom[part] - start[part]) / MIB,
      slopeKiB: slope(after.map((sample) => [sample.players, sample[part]])) / 1024,
      endMiB: series[series.length - 1][part] / MIB,
    };
  }
  // The resident set at every tenth of the run: where the plateau is.
  const tenth = Math.max(1, Math.round(count / 10));
  const checkpointsMiB = series.filter((sample) => sample.players % tenth === 0).map((sample) => Math.round(sample.rss / MIB));
  return { from, to: count, ...figures, startMiB: start.rss / MIB, checkpointsMiB };
}

async function playersRun(MpvPlayer, bench, hostIds) {
  // Warm-up: GL, decoders, fonts; and V8's heap and the C heap, which reach
  // their working size over the first thousand players (cheap only on the
  // double: on the real libmpv that part stays in the figure).
  await players(MpvPlayer, bench, hostIds[0], double ? 1000 : 10);
  await collect();
  const before = countedSnapshot(bench, hostIds);
  const startParts = residentParts();
  const start = Date.now();
  const series = await players(MpvPlayer, bench, hostIds[0], PLAYERS);
  await collect();
  const after = countedSnapshot(bench, hostIds);
  const seconds = (Date.now() - start) / 1000;
  const unfreedStrings = double ? double.unfreedStrings() : null;
  if (kept.player) {
    kept.player = null;
    await collectAllPlayers();
  }
  return {
    kind: PLAYER_KIND,
    players: PLAYERS,
    seconds,
    before,
    after,
    growth: difference(before, after),
    memory: plateauAndSlope(startParts, series, PLAYERS),
    unfreedStrings,
  };
}

const RUNS = {
  calls: callsRun,
  players: playersRun,
};

async function main() {
  const run = RUNS[process.argv[2]];
  if (!run || !PLAY_ONCE[PLAYER_KIND]) throw new Error(`usage: BENCH_PLAYER_KIND=${Object.keys(PLAY_ONCE).join('|')} resources.js ${Object.keys(RUNS).join('|')}`);
  const { MpvPlayer } = addon.load();
  const bench = benchNative();
  const hostIds = [hostWindow.create(64, 64)];
  bench.windowCount(hostIds); // its own X connection, open before the first count
  const start = snapshot(() => bench.windowCount(hostIds));
  return { start, mallocArenaMax: process.env.MALLOC_ARENA_MAX ?? null, ...(await run(MpvPlayer, bench, hostIds)) };
}

runPhase(main);
