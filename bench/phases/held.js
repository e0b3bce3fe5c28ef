// How long a single call holds the JavaScript thread while libmpv changes
// files. getProperty and setProperty wait until libmpv's core thread is
// between two of its steps, and while it changes files its steps are long:
// it makes, reconfigures or destroys its video output, opens or closes a
// decoder, decodes a file's first frames.
//
// One player per round, in this process, does what an app does: reads
// `time-pos`, `pause`, `path` and `idle-active` on every onEvent and, in
// the configurations with a timer, every READ_EVERY_MS as well; and goes
// through the steps below. Every call the app makes is timed; each step is
// a window, from the call that starts it until the player has settled
// again (what the reads last saw, then SETTLE_MS), and reports the longest
// single call in it.
//
//   attach      attach, until the first onEvent
//   open        loadfile on a fresh player (the first file)
//   switch      loadfile of another video straight over the playing one
//               (libmpv's default: replace)
//   stop        stop while a video plays
//   reopen      loadfile after that stop
//   audio       loadfile of an audio-only file over the playing video: the
//               video output goes (or, with force-window, stays)
//   stopAudio   stop while the audio-only file plays
//
// The configurations take turns, round after round:
//
//   addon        the add-on's options, reads on onEvent and a 5 ms timer
//   forceWindow  the same with force-window=yes set before attach
//   advised      force-window=yes before attach, reads on onEvent only,
//                no call between attach and the first onEvent, and a
//                playing file paused PAUSE_FIRST_MS before a stop or a
//                loadfile over it (what the README advises)
//   advisedFourThreads  the same with vd-lavc-threads=4: FFmpeg's decoder
//                threads (one per core and one more by default) are made
//                and joined on libmpv's core thread at every file
//
// It runs on Linux, and on Windows (under Wine: bench/wine.js), where the
// media come made from BENCH_MEDIA_DIR and the add-on is loaded as the
// package loads it. BENCH_HELD_ROUNDS and BENCH_HELD_CONFIGS (names, comma
// separated) choose how much runs; BENCH_HELD_VERBOSE=1 reports each step
// on stderr, =calls each call before it is made.
const path = require('node:path');
const addon = require('../../testkit/addon');
const hostWindow = require('../../testkit/host-window');
const { h264Clip, benchMedia } = require('../lib/media');
const { sleep, runPhase, runMessageLoop } = require('../lib/harness');
const { median } = require('../lib/stats');
const collection = require('../lib/collection');
const { loadAverage } = require('../lib/machine');

const QUICK = process.env.BENCH_QUICK === '1';
const ROUNDS = Number(process.env.BENCH_HELD_ROUNDS ?? (QUICK ? 1 : 6));
const READ_EVERY_MS = 5;
const PLAYED_SECONDS = 0.25; // a step that plays ends once this much has played
const SETTLE_MS = 200; // and once this long has passed after that
const STEP_DEADLINE_MS = 10_000;

// Software OpenGL under Xvfb, which libmpv refuses unless allowed: before
// attach, since with force-window the video output is made as libmpv
// starts.
const BENCH_OPTIONS = [['gpu-sw', 'yes']];
const CONFIGS = {
  addon: { options: [], timer: true, pauseFirst: false },
  forceWindow: { options: [['force-window', 'yes']], timer: true, pauseFirst: false },
  advised: { options: [['force-window', 'yes']], timer: false, pauseFirst: true },
  advisedFourThreads: { options: [['force-window', 'yes'], ['vd-lavc-threads', '4']], timer: false, pauseFirst: true },
};
// Long enough for the video output to finish the frame it was drawing.
const PAUSE_FIRST_MS = 100;

const STEPS = ['attach', 'open', 'switch', 'stop', 'reopen', 'audio', 'stopAudio'];
const READS = ['time-pos', 'pause', 'path', 'idle-active'];

const HOST = { width: 320, height: 180 };
const MEDIA_NAMES = { first: 'first-720p.mp4', second: 'second-480p.mp4', audio: 'tone.m4a' };

// The ffmpeg arguments of each file, for bench/wine.js to make them on the
// Linux side.
function mediaClips() {
  return [
    h264Clip(MEDIA_NAMES.first, '1280x720', 440),
    h264Clip(MEDIA_NAMES.second, '854x480', 660),
    { name: MEDIA_NAMES.audio, args: ['-f', 'lavfi', '-i', 'sine=f=550:d=20', '-c:a', 'aac'] },
  ];
}

function media() {
  const made = benchMedia(mediaClips());
  const files = Object.fromEntries(Object.entries(MEDIA_NAMES).map(([key, name]) => [key, path.join(made.dir, name)]));
  return { files, remove: made.remove };
}

// Times every call the app makes on its player, into the current step.
class TimedPlayer {
  constructor(MpvPlayer) {
    this.step = null;
    this.seen = {};
    this.events = 0;
    this.player = new MpvPlayer({
      onEvent: () => {
        this.events++;
        this.readState();
      },
    });
  }

  timed(what, call) {
    if (this.trace) console.error(`held: ${what}`);
    const start = process.hrtime.bigint();
    const result = call();
    const ns = Number(process.hrtime.bigint() - start);
    if (this.step !== null && ns > this.step.longestNs) {
      this.step.longestNs = ns;
      this.step.longestCall = what;
    }
    return result;
  }

  get(name) {
    return this.timed(`getProperty ${name}`, () => this.player.getProperty(name));
  }

  set(name, value) {
    return this.timed(`setProperty ${name}`, () => this.player.setProperty(name, value));
  }

  command(...words) {
    return this.timed(`command ${words[0]}`, () => this.player.command(...words));
  }

  readState() {
    if (this.player === null) return;
    for (const name of READS) this.seen[name] = this.get(name);
    if (this.unpauseOn && this.seen.path === this.unpauseOn && this.seen['time-pos'] !== null) {
      this.unpauseOn = null;
      this.set('pause', 'no');
    }
  }
}

// Runs one step: `begin` starts it, `done` tells from what the reads have
// seen when the player has settled; the step ends SETTLE_MS after that.
// With a timer the reads also go on every READ_EVERY_MS, as an app's UI
// timer would; without, only onEvent reads.
async function step(timed, name, config, begin, done) {
  const current = { name, longestNs: 0, longestCall: null };
  timed.step = current;
  const started = Date.now();
  await begin();
  let settledAt = null;
  while (settledAt === null || Date.now() - settledAt < SETTLE_MS) {
    await sleep(READ_EVERY_MS);
    if (config.timer) timed.readState();
    if (settledAt === null && done(timed.seen)) settledAt = Date.now();
    if (Date.now() - started > STEP_DEADLINE_MS) throw new Error(`step ${name} did not settle (${JSON.stringify(timed.seen)})`);
  }
  timed.step = null;
  return { longestNs: current.longestNs, longestCall: current.longestCall, ms: Date.now() - started };
}

// With a timer the reads see the clip play on; on onEvent alone the last
// read is the one of the restart, at the clip's start.
const playing = (file, config) => (seen) => seen.path === file && seen['time-pos'] !== null && (!config.timer || Number(seen['time-pos']) >= PLAYED_SECONDS);
const idle = (seen) => seen['idle-active'] === 'yes';

function attachTo(timed, host, config) {
  for (const [name, value] of [...BENCH_OPTIONS, ...config.options]) timed.set(name, value);
  const events = timed.events;
  return {
    begin() {
      if (!timed.timed('attach', () => timed.player.attach(hostWindow.handle(host), 0, 0, HOST.width, HOST.height))) {
        throw new Error('the player did not attach to its host window');
      }
      // No sound card here. The add-on sets its own ao as attach
      // initialises libmpv, so this comes after; it is the bench's, not
      // an app's, and is not counted (it waits for a video output that
      // force-window is making).
      timed.player.setProperty('ao', 'null');
    },
    done: () => timed.events > events,
  };
}

async function round(MpvPlayer, files, config) {
  const host = hostWindow.create(HOST.width, HOST.height);
  const timed = new TimedPlayer(MpvPlayer);
  const steps = {};
  const attach = attachTo(timed, host, config);
  // The advice: a playing file is paused PAUSE_FIRST_MS before it is
  // replaced or stopped; a file loaded after a pause starts paused and is
  // unpaused on the onEvent that finds it started.
  const pauseFirst = async () => {
    if (!config.pauseFirst || timed.seen['idle-active'] !== 'no') return;
    timed.set('pause', 'yes');
    await sleep(PAUSE_FIRST_MS);
  };
  const load = (file) => async () => {
    await pauseFirst();
    if (config.pauseFirst) timed.unpauseOn = file;
    timed.command('loadfile', file);
  };
  const stop = async () => {
    await pauseFirst();
    timed.command('stop');
  };
  const progress = (name) => process.env.BENCH_HELD_VERBOSE && console.error(`held: ${name} done`);
  if (process.env.BENCH_HELD_VERBOSE === 'calls') timed.trace = true;
  // In STEPS' order: what starts each step, and what ends it.
  const plan = {
    attach: [attach.begin, attach.done],
    open: [load(files.first), playing(files.first, config)],
    switch: [load(files.second), playing(files.second, config)],
    stop: [stop, idle],
    reopen: [load(files.first), playing(files.first, config)],
    audio: [load(files.audio), playing(files.audio, config)],
    stopAudio: [stop, idle],
  };
  for (const name of STEPS) {
    steps[name] = await step(timed, name, config, ...plan[name]);
    progress(name);
  }
  // Outputs gone before the player is dropped (what the README advises).
  const outputsLeft = () => timed.player.getProperty('current-ao') !== null || (config.options.length === 0 && timed.player.getProperty('current-vo') !== null);
  while (outputsLeft()) await sleep(5);
  progress('release');
  await collection.finaliserHeldNs(() => {
    timed.player = null;
  }, () => hostWindow.children(host).length === 0);
  hostWindow.destroy(host);
  return steps;
}

const ms = (ns) => Math.round(ns / 1e4) / 100;

// Per configuration and step: the longest call's p50 and max over the
// rounds, and the call that was longest most often.
function describe(samples) {
  const out = {};
  for (const [config, rounds] of Object.entries(samples)) {
    out[config] = {};
    for (const name of STEPS) {
      const longest = rounds.map((r) => r[name].longestNs);
      const calls = rounds.map((r) => r[name].longestCall);
      const commonest = [...new Set(calls)].sort((a, b) => calls.filter((c) => c === b).length - calls.filter((c) => c === a).length)[0];
      out[config][name] = { p50Ms: ms(median(longest)), maxMs: ms(Math.max(...longest)), longestCall: commonest, rounds: rounds.length };
    }
  }
  return out;
}


async function main() {
  runMessageLoop();
  const { MpvPlayer } = addon.load();
  const { files, remove } = media();
  const load = { start: loadAverage() };
  const names = process.env.BENCH_HELD_CONFIGS ? process.env.BENCH_HELD_CONFIGS.split(',') : Object.keys(CONFIGS);
  const samples = Object.fromEntries(names.map((name) => [name, []]));
  try {
    for (let r = 0; r < ROUNDS; r++) {
      const order = r % 2 === 0 ? names : [...names].reverse();
      for (const config of order) samples[config].push(await round(MpvPlayer, files, CONFIGS[config]));
    }
  } finally {
    remove();
  }
  load.end = loadAverage();
  return { platform: process.platform, host: HOST, readEveryMs: READ_EVERY_MS, pauseFirstMs: PAUSE_FIRST_MS, reads: READS, rounds: ROUNDS, steps: describe(samples), load };
}

if (require.main === module) runPhase(main);

module.exports = { mediaClips };
