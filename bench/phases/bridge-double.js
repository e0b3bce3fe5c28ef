'use strict';
// The event bridge against the libmpv double: how long a wake-up fired on
// a native thread takes to reach onEvent on the JavaScript thread, with the
// loop idle and with it busy; and a burst of events from eight threads,
// which the bridge must coalesce into few drains and leave nothing behind.
//
// The native thread stamps CLOCK_MONOTONIC right before it fires the
// wake-up (bench/native/timed_wakeups.cc); onEvent reads
// process.hrtime.bigint(), which is libuv's uv_hrtime over the same clock.
const double = require('../../testkit/double'); // first: binds the add-on to the double
const addon = require('../../testkit/addon');
const hostWindow = require('../../testkit/host-window');
const { percentile, median } = require('../lib/stats');
const { benchNative, turns, sleep, runPhase } = require('../lib/harness');
const { busyLoop } = require('../lib/busy');

const SAMPLES = 2_000;
const SLICE_MS = 1;
const BURST = { threads: 8, perThread: 1_250 };

// The handler reaches only `probe`, never the player.
function probedHandler(probe) {
  return () => {
    probe.calls++;
    if (probe.onEvent) probe.onEvent();
  };
}

function newAttachedPlayer(MpvPlayer, probe) {
  const hostId = hostWindow.create(64, 64);
  const player = new MpvPlayer({ onEvent: probedHandler(probe) });
  if (!player.attach(hostWindow.handle(hostId), 0, 0, 64, 64)) throw new Error('attach failed against the double');
  return { player, handle: double.lastHandle() };
}

// How far apart the two clocks read, measured both ways round.
function clockSkewNs(bench) {
  let worst = 0n;
  for (let i = 0; i < 1000; i++) {
    const a = process.hrtime.bigint();
    const b = bench.clockNs();
    const c = process.hrtime.bigint();
    const skew = b < a ? a - b : b > c ? b - c : 0n;
    if (skew > worst) worst = skew;
  }
  return Number(worst);
}

// One sample at a time: ask the firer for a wake-up at a random moment up
// to `spreadNs` ahead and wait for onEvent.
async function sampleLatencies(bench, handle, probe, count, spreadNs) {
  const latencies = [];
  for (let i = 0; i < count; i++) {
    const delivered = new Promise((resolve) => {
      probe.onEvent = () => resolve(process.hrtime.bigint());
    });
    bench.fireAfter(handle, Math.floor(Math.random() * spreadNs), double.EVENT.TICK);
    const at = await delivered;
    latencies.push(Number(at - bench.lastStamp()) / 1000);
  }
  probe.onEvent = null;
  return latencies;
}

function describe(latencies) {
  return { p50Us: percentile(latencies, 50), p99Us: percentile(latencies, 99), maxUs: percentile(latencies, 100) };
}

// The burst: BURST.threads threads each queue an event and fire a wake-up,
// BURST.perThread times, with `pauseNs` between two. With a busy loop the
// JavaScript thread is held until the burst is over, so every
// notification is already queued when the loop next turns.
async function burst(bench, handle, probe, { busy, pauseNs }) {
  const before = { calls: probe.calls, wakeups: double.callbackCount(handle) };
  bench.startBurst(handle, BURST.threads, BURST.perThread, double.EVENT.TICK, pauseNs);
  let burstNs = busy ? bench.joinBurst() : null;
  // The longest the loop went without a turn: how long the JavaScript
  // thread was held by the drains while the burst went on.
  let longestTurnNs = 0n;
  for (let last = process.hrtime.bigint(); !bench.burstFinished(); ) {
    await turns(1);
    const now = process.hrtime.bigint();
    if (now - last > longestTurnNs) longestTurnNs = now - last;
    last = now;
  }
  burstNs ??= bench.joinBurst();
  await sleep(10);
  await turns(4);
  const onEventCalls = probe.calls - before.calls;
  const wakeups = double.callbackCount(handle) - before.wakeups;
  const pending = double.pendingEvents(handle);
  const events = BURST.threads * BURST.perThread;
  double.clearCalls(); // the double logs every call; keep its log small
  if (pending !== 0) throw new Error(`the burst left ${pending} events behind`);
  if (onEventCalls > wakeups) throw new Error(`${onEventCalls} onEvent calls for ${wakeups} wake-ups`);
  return { events, wakeups, onEventCalls, pending, burstMs: burstNs / 1e6, longestTurnMs: busy ? null : Number(longestTurnNs) / 1e6 };
}

const BURSTS = [
  { name: 'tightIdleLoop', busy: false, pauseNs: 0 },
  { name: 'tightBusyLoop', busy: true, pauseNs: 0 },
  { name: 'pacedIdleLoop', busy: false, pauseNs: 20_000 },
];

async function main() {
  const { MpvPlayer } = addon.load();
  const bench = benchNative();
  if (!bench.bindDouble()) throw new Error('the libmpv double is not loaded');
  const probe = { calls: 0, onEvent: null };
  // Held to the end: a player nothing refers to is collected, and with it
  // goes the handle and the notifications that keep the loop alive.
  const { player, handle } = newAttachedPlayer(MpvPlayer, probe);
  await turns(2); // the wake-up attach itself fires
  bench.startFirer();
  try {
    const skewNs = clockSkewNs(bench);
    await sampleLatencies(bench, handle, probe, 200, 200_000); // warm-up
    const idle = await sampleLatencies(bench, handle, probe, SAMPLES, 300_000);
    const busy = busyLoop(SLICE_MS);
    // Spread over two slices, so wake-ups land anywhere in a slice.
    const busyLatencies = await sampleLatencies(bench, handle, probe, SAMPLES, 2 * SLICE_MS * 1e6);
    busy.stop();
    double.clearCalls();
    const bursts = {};
    for (const { name, ...how } of BURSTS) bursts[name] = { pauseUs: how.pauseNs / 1000, ...(await burst(bench, handle, probe, how)) };
    return {
      clockSkewNs: skewNs,
      samples: SAMPLES,
      sliceMs: SLICE_MS,
      idle: describe(idle),
      busy: { ...describe(busyLatencies), medianOfSliceShare: median(busyLatencies) / (SLICE_MS * 1000) },
      bursts,
    };
  } finally {
    bench.stopFirer();
    player.getProperty('pause'); // in use until here
  }
}

runPhase(main);
