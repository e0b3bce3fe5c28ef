'use strict';
// Time to first frame through the add-on against the same steps in C on
// libmpv alone (bench/native/c_player.cc): what a binding can at best
// reach. Both are later players in this process (the libraries loaded and
// the page cache warm), play the same h264 file into a host window at the
// same place, take turns, and are timed from the first call to the first
// poll of the window's pixels that finds video (about once a millisecond).
// Each is released with stop before it goes.
//
// On Windows both get force-window=yes before libmpv starts, as the README
// advises there: a read made while stop closes the video output can wait
// for ever (docs/responsiveness.md). So the release waits for the audio
// output alone, and the host window goes before libmpv, in the add-on's
// Windows order.
const { PLAYER_OPTIONS, benchNative, runMessageLoop, sleep, runPhase } = require('../lib/harness');
const addon = require('../../testkit/addon');
const hostWindow = require('../../testkit/host-window');
const { h264Clip, benchMedia } = require('../lib/media');
const { median, percentile } = require('../lib/stats');
const { loadAverage } = require('../lib/machine');
const collection = require('../lib/collection');
const { hostAt, firstFrames, startAddonPlayer, releasePlayer } = require('../lib/two-players');

const QUICK = process.env.BENCH_QUICK === '1';
const SAMPLES = Number(process.env.BENCH_FIRST_FRAME_SAMPLES ?? (QUICK ? 2 : 12));
const PLAY_SETTLE_MS = 200;
const WINDOWS = process.platform === 'win32';
const BEFORE_ATTACH = WINDOWS ? [['force-window', 'yes']] : [];

// The clip, for bench/wine.js to make on the Linux side.
const mediaClips = () => [h264Clip('h264-720p.mp4')];

function media() {
  const made = benchMedia(mediaClips());
  return { file: made.files[0], remove: made.remove };
}

async function addonSample(MpvPlayer, bench, file) {
  const host = hostAt(bench, 0);
  const holder = startAddonPlayer(MpvPlayer, host, file, undefined, BEFORE_ATTACH);
  const [shownAt] = await firstFrames(bench, [host]);
  await sleep(PLAY_SETTLE_MS);
  await releasePlayer(holder.player, { video: !WINDOWS });
  await collection.finaliserHeldNs(() => {
    holder.player = null;
  }, () => hostWindow.children(host.id).length === 0);
  bench.destroyHost(host.id);
  return Number(shownAt - holder.start);
}

async function cSample(bench, file) {
  const host = hostAt(bench, 0);
  const start = process.hrtime.bigint();
  const index = bench.startCPlayer(host.id, PLAYER_OPTIONS, file, BEFORE_ATTACH);
  const [shownAt] = await firstFrames(bench, [host]);
  await sleep(PLAY_SETTLE_MS);
  if (WINDOWS) {
    if (!bench.releaseCPlayer(index)) throw new Error('the C player kept its audio output after stop');
    bench.destroyHost(host.id);
    bench.destroyCPlayer(index);
  } else {
    if (!bench.stopCPlayer(index)) throw new Error('the C player kept its outputs after stop');
    bench.destroyHost(host.id);
  }
  return Number(shownAt - start);
}

async function main() {
  runMessageLoop();
  const { MpvPlayer } = addon.load();
  const bench = benchNative();
  const { file, remove } = media();
  const load = { start: loadAverage() };
  const samples = { addon: [], c: [] };
  try {
    // The first of each: libraries and the file come in.
    await addonSample(MpvPlayer, bench, file);
    await cSample(bench, file);
    for (let i = 0; i < SAMPLES; i++) {
      if (i % 2 === 0) samples.addon.push(await addonSample(MpvPlayer, bench, file));
      samples.c.push(await cSample(bench, file));
      if (i % 2 === 1) samples.addon.push(await addonSample(MpvPlayer, bench, file));
    }
  } finally {
    remove();
  }
  load.end = loadAverage();
  const ms = (values, p) => Math.round(percentile(values, p) / 1e4) / 100;
  // Pairs taken next to each other: their ratio's median.
  const ratios = samples.addon.map((ns, i) => ns / samples.c[i]);
  return {
    samples: SAMPLES,
    addonMs: { p50: ms(samples.addon, 50), p10: ms(samples.addon, 10), p90: ms(samples.addon, 90) },
    cMs: { p50: ms(samples.c, 50), p10: ms(samples.c, 10), p90: ms(samples.c, 90) },
    ratioOfMedians: Math.round((median(samples.addon) / median(samples.c)) * 1000) / 1000,
    medianPairRatio: Math.round(median(ratios) * 1000) / 1000,
    load,
  };
}

if (require.main === module) runPhase(main);

module.exports = { mediaClips };
