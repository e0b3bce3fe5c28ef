'use strict';
// The add-on against the mpv program, player for player: what an app
// would otherwise do is spawn mpv with --wid and drive it over its JSON IPC
// socket. The two play alike (bench/lib/two-players.js: the same options,
// checked value by value, the same host windows and files) and take turns
// within every part, so a slow spell of the machine falls on both:
//
//   options   every option value of the two, compared
//   first     time to first frame of the first player in a process (a fresh
//             Node process each time: scale-process.js), and the JS thread
//             time to start it
//   later     the same for a later player in this process, then a video
//             switched to with loadfile after stop, then the teardown, with
//             and without the release the README recommends beforehand
//   pause     `set pause` to onEvent, against it to the IPC reply line
//   reads     five property reads 60 times a second on a paused player
//   many      1, 2, 4, 8 and 16 players at once, each time in a fresh process:
//             RSS and PSS per player, threads, CPU per playing player, the
//             last first frame, and the teardown of them all
//
// The first frame is the first poll of the host window's pixels that finds
// video (bench/native/x11_frames.cc), about once a millisecond.
const { fork } = require('node:child_process');
const path = require('node:path');
const addon = require('../../testkit/addon');
const hostWindow = require('../../testkit/host-window');
const { makeMedia } = require('../../testkit/playback');
const { h264Clip } = require('../lib/media');
const { benchNative, sleep, turns, runPhase } = require('../lib/harness');
const { median, percentile } = require('../lib/stats');
const proc = require('../../testkit/proc');
const { loadAverage } = require('../lib/machine');
const collection = require('../lib/collection');
const { HOST, hostAt, firstFrames, startAddonPlayer, releasePlayer, startMpvProgram } = require('../lib/two-players');

const QUICK = process.env.BENCH_QUICK === '1';
const COUNTS = QUICK
  ? { first: 1, later: 2, pause: 40, readWindows: 1, readWindowMs: 500, manyRounds: 1, many: [1, 4], settleMs: 300, cpuWindowMs: 500 }
  : { first: 5, later: 8, pause: 300, readWindows: 2, readWindowMs: 2_000, manyRounds: 3, many: [1, 2, 4, 8, 16], settleMs: 1_000, cpuWindowMs: 2_000 };
const PLAY_SETTLE_MS = 200;
const READ_PROPERTIES = ['time-pos', 'duration', 'pause', 'volume', 'percent-pos'];
const READ_HZ = 60;

const ms = (ns) => ns / 1e6;

// The h264 720p file (20 s of testsrc2 with a tone), and libavfilter's
// test source played directly.
function media() {
  const made = makeMedia([h264Clip('h264-720p.mp4')]);
  return { sources: { file: made.files[0], lavfi: 'av://lavfi:testsrc2' }, remove: made.remove };
}

const hostGone = (host) => hostWindow.children(host.id).length === 0;

// ---- The mpv program's side of each part ----

async function mpvStop(ipc, deadlineMs = 5_000) {
  await ipc.request(['stop']);
  const end = Date.now() + deadlineMs;
  const outputGone = async (name) => ipc.request(['get_property', name]).then(() => false, () => true);
  while (!((await outputGone('current-vo')) && (await outputGone('current-ao')))) {
    if (Date.now() > end) throw new Error('mpv kept its outputs after stop');
    await sleep(1);
  }
}

// Sends quit: the JavaScript thread time that takes, and the time until
// the process has exited and its window in ours is gone.
async function mpvQuit(ipc, host) {
  const start = process.hrtime.bigint();
  const exited = ipc.quit();
  const heldNs = Number(process.hrtime.bigint() - start);
  await exited;
  if (!hostGone(host)) throw new Error("mpv's window outlived its process");
  return { heldNs, exitNs: Number(process.hrtime.bigint() - start) };
}

// ---- options ----

// Every option's value as text, on a player of each kind playing the same
// source. Only wid and the IPC socket (under its two names) may differ.
async function compareOptions(MpvPlayer, bench) {
  const hosts = [hostAt(bench, 0), hostAt(bench, 1)];
  const holder = startAddonPlayer(MpvPlayer, hosts[0], 'av://lavfi:testsrc2');
  const { ipc, loaded } = await startMpvProgram(hosts[1], 'av://lavfi:testsrc2');
  await loaded;
  const names = await ipc.request(['get_property', 'options']);
  const expected = new Set(['wid', 'input-ipc-server', 'input-unix-socket']);
  const differing = [];
  for (const name of names) {
    const ours = holder.player.getProperty(`options/${name}`);
    const theirs = await ipc.request(['get_property_string', `options/${name}`]).catch(() => null);
    if (ours !== theirs && !expected.has(name)) differing.push({ name, addon: ours, program: theirs });
  }
  await mpvQuit(ipc, hosts[1]);
  await collection.finaliserHeldNs(() => {
    holder.player = null;
  }, () => hostGone(hosts[0]));
  for (const host of hosts) bench.destroyHost(host.id);
  if (differing.length > 0) throw new Error(`options differ: ${JSON.stringify(differing)}`);
  return { compared: names.length, differing };
}

// ---- first ----

// A fresh Node process running scale-process.js; next() resolves to its
// next message and rejects if it exits first.
function forkProcess(args, env = process.env) {
  const child = fork(path.join(__dirname, 'scale-process.js'), args, {
    execArgv: ['--expose-gc'],
    env,
    stdio: ['ignore', 'inherit', 'inherit', 'ipc'],
  });
  const queued = [];
  const waiting = [];
  child.on('message', (message) => {
    if (waiting.length > 0) waiting.shift().resolve(message);
    else queued.push(message);
  });
  const exited = new Promise((resolve, reject) => {
    child.once('exit', (code, signal) => {
      const failure = code === 0 ? null : Object.assign(new Error(`scale-process.js ${args.join(' ')} ended with ${signal ?? code}`), { signal });
      for (const waiter of waiting.splice(0)) waiter.reject(failure ?? new Error(`scale-process.js ${args[0]} exited early`));
      if (failure) reject(failure);
      else resolve();
    });
  });
  exited.catch(() => {}); // reported through next() or where it is awaited
  const next = () => new Promise((resolve, reject) => {
    if (queued.length > 0) resolve(queued.shift());
    else if (child.exitCode !== null || child.signalCode !== null) reject(new Error(`scale-process.js ${args[0]} exited early`));
    else waiting.push({ resolve, reject });
  });
  return { pid: child.pid, send: (message) => child.send(message), next, exited };
}

// Fresh add-on processes that died of a signal, and what they were doing.
// Such a run is taken again (up to RETRIES times) and listed in the
// results: on 2 cores about one 16-player process in 15 has crashed while
// its players started, which is the add-on's or libmpv's fault, not the
// bench's, and must not hide the other figures.
const crashes = [];
const RETRIES = 3;

async function retryingCrashes(what, run) {
  for (let attempt = 1; ; attempt++) {
    try {
      return await run();
    } catch (error) {
      if (!error.signal || attempt > RETRIES) throw error;
      crashes.push({ what, signal: error.signal });
      console.error(`scale: ${what} crashed (${error.signal}); taken again`);
    }
  }
}

function addonFirst(source) {
  return retryingCrashes(`first player (${source === 'av://lavfi:testsrc2' ? 'lavfi' : 'file'})`, async () => {
    const child = forkProcess(['first', source]);
    const result = await child.next();
    await child.exited;
    return result;
  });
}

async function mpvSample(bench, source, slot = 1) {
  const host = hostAt(bench, slot);
  const { ipc, start, connectedNs, loaded } = await startMpvProgram(host, source);
  const [shownAt] = await firstFrames(bench, [host]);
  await loaded;
  return { ipc, host, connectedNs, ttffNs: Number(shownAt - start) };
}

async function firstPlayers(bench, sources) {
  const samples = {};
  for (let round = 0; round < COUNTS.first; round++) {
    for (const [kind, source] of Object.entries(sources)) {
      const entry = (samples[kind] ??= { addon: [], program: [] });
      const takeMpv = async () => {
        const { ipc, host, connectedNs, ttffNs } = await mpvSample(bench, source);
        await sleep(PLAY_SETTLE_MS);
        entry.program.push({ ttffNs, connectedNs, ...(await mpvQuit(ipc, host)) });
        bench.destroyHost(host.id);
      };
      if (round % 2 === 1) await takeMpv();
      entry.addon.push(await addonFirst(source));
      if (round % 2 === 0) await takeMpv();
    }
  }
  return samples;
}

// ---- later ----

// One player of the add-on after others: its start and first frame; a
// switch to the other source with loadfile after stop; its teardown,
// released beforehand or not.
async function addonLater(MpvPlayer, bench, source, other, release) {
  const host = hostAt(bench, 0);
  const holder = startAddonPlayer(MpvPlayer, host, source);
  const [shownAt] = await firstFrames(bench, [host]);
  await sleep(PLAY_SETTLE_MS);
  await releasePlayer(holder.player);
  const switchStart = process.hrtime.bigint();
  holder.player.command('loadfile', other);
  const [switchedAt] = await firstFrames(bench, [host]);
  await sleep(PLAY_SETTLE_MS);
  let releaseNs = null;
  if (release) {
    const releaseStart = process.hrtime.bigint();
    await releasePlayer(holder.player);
    releaseNs = Number(process.hrtime.bigint() - releaseStart);
  }
  const teardownHeldNs = await collection.finaliserHeldNs(() => {
    holder.player = null;
  }, () => hostGone(host));
  bench.destroyHost(host.id);
  return { blockNs: holder.blockNs, ttffNs: Number(shownAt - holder.start), switchNs: Number(switchedAt - switchStart), release, releaseNs, teardownHeldNs };
}

async function mpvLater(bench, source, other) {
  const { ipc, host, connectedNs, ttffNs } = await mpvSample(bench, source);
  await sleep(PLAY_SETTLE_MS);
  await mpvStop(ipc);
  const switchStart = process.hrtime.bigint();
  ipc.request(['loadfile', other]);
  const [switchedAt] = await firstFrames(bench, [host]);
  await sleep(PLAY_SETTLE_MS);
  const quit = await mpvQuit(ipc, host);
  bench.destroyHost(host.id);
  return { ttffNs, connectedNs, switchNs: Number(switchedAt - switchStart), ...quit };
}

async function laterPlayers(MpvPlayer, bench, sources) {
  const kinds = Object.keys(sources);
  // This process's first player, and the page cache's first mpv program.
  await addonLater(MpvPlayer, bench, sources.file, sources.lavfi, false);
  await mpvLater(bench, sources.file, sources.lavfi);
  const samples = {};
  for (let round = 0; round < COUNTS.later; round++) {
    for (const kind of kinds) {
      const other = sources[kinds.find((k) => k !== kind)];
      const entry = (samples[kind] ??= { addon: [], program: [] });
      // Released beforehand in every other round, alternating per source.
      const release = (round + kinds.indexOf(kind)) % 2 === 1;
      if (round % 2 === 1) entry.program.push(await mpvLater(bench, sources[kind], other));
      entry.addon.push(await addonLater(MpvPlayer, bench, sources[kind], other, release));
      if (round % 2 === 0) entry.program.push(await mpvLater(bench, sources[kind], other));
    }
  }
  return samples;
}

// ---- pause and reads: one player of each kind ----

async function pairOfPlayers(MpvPlayer, bench, source) {
  const probe = { onEvent: null };
  const hosts = [hostAt(bench, 0), hostAt(bench, 1)];
  const holder = startAddonPlayer(MpvPlayer, hosts[0], source, () => probe.onEvent?.());
  const { ipc, loaded } = await startMpvProgram(hosts[1], source);
  await firstFrames(bench, hosts);
  await loaded;
  await sleep(PLAY_SETTLE_MS);
  return {
    probe,
    holder,
    ipc,
    async end() {
      await mpvQuit(ipc, hosts[1]);
      await collection.finaliserHeldNs(() => {
        holder.player = null;
      }, () => hostGone(hosts[0]));
      for (const host of hosts) bench.destroyHost(host.id);
    },
  };
}

function nextEvent(probe) {
  return new Promise((resolve) => {
    probe.onEvent = () => {
      probe.onEvent = null;
      resolve(process.hrtime.bigint());
    };
  });
}

// `set pause` on a playing player, to the onEvent that brings its reply,
// and to mpv's reply line; taken in blocks of 20, in turn.
async function pauseLatencies(pair) {
  const ways = {
    addon: async (value) => {
      const delivered = nextEvent(pair.probe);
      const start = process.hrtime.bigint();
      if (pair.holder.player.command('set', 'pause', value) < 0) throw new Error('set pause refused');
      return Number((await delivered) - start);
    },
    program: async (value) => {
      const start = process.hrtime.bigint();
      await pair.ipc.request(['set', 'pause', value]);
      return Number(process.hrtime.bigint() - start);
    },
  };
  const samples = { addon: [], program: [] };
  const block = 20;
  for (let i = -block; i < COUNTS.pause; i += block) {
    for (const [name, way] of Object.entries(ways)) {
      for (let j = 0; j < block; j++) {
        await sleep(Math.random() < 0.5 ? 0 : 1); // an idle loop waits in the kernel
        const ns = await way(j % 2 === 0 ? 'yes' : 'no');
        if (i >= 0) samples[name].push(ns);
      }
    }
  }
  await ways.addon('no');
  await ways.program('no');
  return samples;
}

// CPU of this process (and of the mpv process, which answers the IPC
// reads) over a window, with READ_PROPERTIES read READ_HZ times a second,
// or with the player left alone.
async function readWindow(pids, readFive) {
  let reading = readFive !== null;
  const tick = async () => {
    while (reading) {
      await readFive();
      await sleep(1000 / READ_HZ);
    }
  };
  const ticking = tick();
  const cores = await proc.coresUsed(pids, COUNTS.readWindowMs);
  reading = false;
  await ticking;
  return cores;
}

async function pausedReads(pair) {
  pair.holder.player.command('set', 'pause', 'yes');
  await pair.ipc.request(['set', 'pause', 'yes']);
  await sleep(PLAY_SETTLE_MS);
  const addonRead = async () => {
    for (const name of READ_PROPERTIES) pair.holder.player.getProperty(name);
  };
  const programRead = () => Promise.all(READ_PROPERTIES.map((name) => pair.ipc.request(['get_property', name])));
  const windows = { addon: [], addonIdle: [], program: [], programIdle: [] };
  for (let round = 0; round < COUNTS.readWindows; round++) {
    windows.addon.push(await readWindow(['self'], addonRead));
    windows.program.push(await readWindow(['self', pair.ipc.pid], programRead));
    windows.addonIdle.push(await readWindow(['self'], null));
    windows.programIdle.push(await readWindow(['self', pair.ipc.pid], null));
  }
  return windows;
}

// ---- many ----

// N players of the add-on, in a fresh Node process; its memory, threads
// and CPU read from here, as the mpv processes' are.
function addonMany(count, source, release, env = process.env) {
  const what = `${count} players${env.MALLOC_ARENA_MAX ? ` (MALLOC_ARENA_MAX=${env.MALLOC_ARENA_MAX})` : ''}`;
  return retryingCrashes(what, () => addonManyOnce(count, source, release, env));
}

async function addonManyOnce(count, source, release, env) {
  const child = forkProcess(['many', String(count), source], env);
  await child.next(); // baseline: nothing native loaded yet
  const baseline = { ...proc.memory(child.pid), threads: proc.threadCount(child.pid) };
  child.send({ go: true });
  const playing = await child.next();
  await sleep(COUNTS.settleMs);
  const loaded = { ...proc.memory(child.pid), threads: proc.threadCount(child.pid) };
  const cores = await proc.coresUsed([child.pid], COUNTS.cpuWindowMs);
  child.send({ release });
  const done = await child.next();
  await child.exited;
  return { count, baseline, loaded, cores, blockNs: playing.blockNs, lastFirstFrameNs: Math.max(...playing.firstFramesNs), releaseNs: done.releaseNs, teardownNs: done.teardownNs };
}

async function mpvMany(bench, count, source, release) {
  const hosts = Array.from({ length: count }, (_, slot) => hostAt(bench, slot));
  const start = process.hrtime.bigint();
  const programs = await Promise.all(hosts.map((host) => startMpvProgram(host, source)));
  const shownAt = await firstFrames(bench, hosts);
  await Promise.all(programs.map(({ loaded }) => loaded));
  await sleep(COUNTS.settleMs);
  const pids = programs.map(({ ipc }) => ipc.pid);
  const loaded = pids.map((pid) => ({ ...proc.memory(pid), threads: proc.threadCount(pid) }));
  const cores = await proc.coresUsed(pids, COUNTS.cpuWindowMs);
  let releaseNs = null;
  if (release) {
    const releaseStart = process.hrtime.bigint();
    await Promise.all(programs.map(({ ipc }) => mpvStop(ipc)));
    releaseNs = Number(process.hrtime.bigint() - releaseStart);
  }
  const teardownStart = process.hrtime.bigint();
  await Promise.all(programs.map(({ ipc }, i) => mpvQuit(ipc, hosts[i])));
  const teardownNs = Number(process.hrtime.bigint() - teardownStart);
  for (const host of hosts) bench.destroyHost(host.id);
  return { count, loaded, cores, lastFirstFrameNs: Math.max(...shownAt.map((at) => Number(at - start))), releaseNs, teardownNs };
}

// Each round also runs the most players with MALLOC_ARENA_MAX=2, what
// the README recommends to Linux hosts that make many players.
async function manyPlayers(bench, source) {
  const runs = { addon: [], program: [], addonArenaMax2: [] };
  const most = Math.max(...COUNTS.many);
  for (let round = 0; round < COUNTS.manyRounds; round++) {
    for (const count of COUNTS.many) {
      // Released beforehand in the middle round only: the other rounds'
      // teardowns are of players simply dropped, or quit.
      const release = COUNTS.manyRounds > 2 && round === 1;
      if (round % 2 === 1) runs.program.push(await mpvMany(bench, count, source, release));
      runs.addon.push(await addonMany(count, source, release));
      if (round % 2 === 0) runs.program.push(await mpvMany(bench, count, source, release));
    }
    runs.addonArenaMax2.push(await addonMany(most, source, false, { ...process.env, MALLOC_ARENA_MAX: '2' }));
  }
  return runs;
}

// ---- figures ----

const p50ms = (values) => ms(median(values));

// The medians both kinds of first-frame samples report, per source, plus
// those that `extra` names for its kind.
function describeStarts(samples, extra) {
  return Object.fromEntries(Object.entries(samples).map(([kind, { addon, program }]) => [kind, {
    addonTtffMs: p50ms(addon.map((s) => s.ttffNs)),
    programTtffMs: p50ms(program.map((s) => s.ttffNs)),
    programConnectedMs: p50ms(program.map((s) => s.connectedNs)),
    ...extra(addon, program),
    addonStartBlockMs: p50ms(addon.map((s) => s.blockNs)),
    samples: addon.length,
  }]));
}

const describeFirst = (samples) => describeStarts(samples, (addon) => ({
  addonLoadMs: p50ms(addon.map((s) => s.loadNs)),
  addonTeardownBlockMs: p50ms(addon.map((s) => s.teardownHeldNs)),
}));

const describeLater = (samples) => describeStarts(samples, (addon, program) => ({
  addonSwitchMs: p50ms(addon.map((s) => s.switchNs)),
  programSwitchMs: p50ms(program.map((s) => s.switchNs)),
}));

// Teardown of single players, both sources pooled.
function describeTeardown(samples) {
  const all = Object.values(samples).flatMap(({ addon }) => addon);
  const program = Object.values(samples).flatMap((entry) => entry.program);
  const held = (release) => all.filter((s) => s.release === release).map((s) => s.teardownHeldNs);
  return {
    addonBlockMs: p50ms(held(false)),
    addonBlockP90Ms: ms(percentile(held(false), 90)),
    addonAfterReleaseBlockMs: p50ms(held(true)),
    addonAfterReleaseBlockP90Ms: ms(percentile(held(true), 90)),
    addonReleaseWaitMs: p50ms(all.filter((s) => s.release).map((s) => s.releaseNs)),
    programQuitBlockMs: p50ms(program.map((s) => s.heldNs)),
    programQuitExitMs: p50ms(program.map((s) => s.exitNs)),
    samples: { released: held(true).length, dropped: held(false).length },
  };
}

function describeLatencies(samples) {
  const us = (values, p) => percentile(values, p) / 1000;
  return {
    addonP50Us: us(samples.addon, 50), addonP99Us: us(samples.addon, 99),
    programP50Us: us(samples.program, 50), programP99Us: us(samples.program, 99),
    samples: samples.addon.length,
  };
}

function describeReads(windows) {
  const pct = (values) => median(values) * 100;
  return {
    addonCorePercent: pct(windows.addon), addonIdleCorePercent: pct(windows.addonIdle),
    programCorePercent: pct(windows.program), programIdleCorePercent: pct(windows.programIdle),
    properties: READ_PROPERTIES.length, hz: READ_HZ, windowMs: COUNTS.readWindowMs, windows: windows.addon.length,
  };
}

const MIB = 1024 * 1024;

function describeMany(runs) {
  const byCount = {};
  for (const count of COUNTS.many) {
    const addon = runs.addon.filter((run) => run.count === count);
    const program = runs.program.filter((run) => run.count === count);
    const dropped = (list) => list.filter((run) => run.releaseNs === null);
    const perPlayer = (list, read) => median(list.map((run) => read(run) / count));
    const perProcess = (read) => median(program.flatMap((run) => run.loaded.map(read)));
    byCount[count] = {
      addonRssMiB: perPlayer(addon, (run) => run.loaded.rss) / MIB,
      addonRssAddedMiB: perPlayer(addon, (run) => run.loaded.rss - run.baseline.rss) / MIB,
      addonPssMiB: perPlayer(addon, (run) => run.loaded.pss) / MIB,
      addonPssAddedMiB: perPlayer(addon, (run) => run.loaded.pss - run.baseline.pss) / MIB,
      addonAnonymousAddedMiB: perPlayer(addon, (run) => run.loaded.anonymous - run.baseline.anonymous) / MIB,
      programRssMiB: perProcess((m) => m.rss) / MIB,
      programPssMiB: perProcess((m) => m.pss) / MIB,
      programAnonymousMiB: perProcess((m) => m.anonymous) / MIB,
      addonThreadsAdded: perPlayer(addon, (run) => run.loaded.threads - run.baseline.threads),
      programThreads: perProcess((m) => m.threads),
      addonCores: perPlayer(addon, (run) => run.cores),
      programCores: perPlayer(program, (run) => run.cores),
      // Per round: the two ran one after the other.
      cpuRatios: addon.map((run, i) => (run.cores / count) / (program[i].cores / count)),
      addonStartBlockMs: median(addon.map((run) => ms(run.blockNs))),
      addonLastFirstFrameMs: median(addon.map((run) => ms(run.lastFirstFrameNs))),
      programLastFirstFrameMs: median(program.map((run) => ms(run.lastFirstFrameNs))),
      addonTeardownMs: median(dropped(addon).map((run) => ms(run.teardownNs))),
      programTeardownMs: median(dropped(program).map((run) => ms(run.teardownNs))),
      addonReleasedTeardownMs: median(addon.filter((run) => run.releaseNs !== null).map((run) => ms(run.teardownNs))),
      programReleasedTeardownMs: median(program.filter((run) => run.releaseNs !== null).map((run) => ms(run.teardownNs))),
      runs: addon.length,
    };
  }
  const most = Math.max(...COUNTS.many);
  const arena = runs.addonArenaMax2;
  return {
    byCount,
    arenaMax2: {
      count: most,
      addonRssAddedMiB: median(arena.map((run) => (run.loaded.rss - run.baseline.rss) / most)) / MIB,
      addonPssAddedMiB: median(arena.map((run) => (run.loaded.pss - run.baseline.pss) / most)) / MIB,
      addonCores: median(arena.map((run) => run.cores / most)),
      addonLastFirstFrameMs: median(arena.map((run) => ms(run.lastFirstFrameNs))),
      addonTeardownMs: median(arena.map((run) => ms(run.teardownNs))),
      runs: arena.length,
    },
  };
}

async function main() {
  const { MpvPlayer } = addon.load();
  const bench = benchNative();
  const { sources, remove } = media();
  const load = { start: loadAverage() };
  const timings = {};
  const timed = async (name, run) => {
    const start = Date.now();
    const result = await run();
    timings[name] = (Date.now() - start) / 1000;
    return result;
  };
  try {
    const options = await timed('options', () => compareOptions(MpvPlayer, bench));
    const first = await timed('first', () => firstPlayers(bench, sources));
    const later = await timed('later', () => laterPlayers(MpvPlayer, bench, sources));
    const { pause, reads } = await timed('pauseAndReads', async () => {
      const pair = await pairOfPlayers(MpvPlayer, bench, sources.file);
      const result = { pause: await pauseLatencies(pair), reads: await pausedReads(pair) };
      await pair.end();
      return result;
    });
    const many = await timed('many', () => manyPlayers(bench, sources.file));
    await turns(2);
    load.end = loadAverage();
    return {
      host: { width: HOST.width, height: HOST.height },
      counts: COUNTS,
      options,
      first: describeFirst(first),
      later: describeLater(later),
      teardown: describeTeardown(later),
      pause: describeLatencies(pause),
      reads: describeReads(reads),
      many: describeMany(many),
      load,
      crashes,
      seconds: timings,
    };
  } finally {
    remove();
  }
}

runPhase(main);
