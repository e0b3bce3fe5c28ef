'use strict';
// The event bridge against the real libmpv: from command('ignore') on the
// JavaScript thread to the onEvent its reply brings, with the loop idle and
// with it busy. In the busy loop the command goes out at a random moment
// inside a slice, as an app's own work would send it.
const addon = require('../../testkit/addon');
const { attachedPlayer } = require('../../testkit/playback');
const { percentile } = require('../lib/stats');
const { turns, sleep, runPhase } = require('../lib/harness');

const SAMPLES = 1_000;
const SLICE_MS = 1;

function probedHandler(probe) {
  return () => {
    if (probe.onEvent) probe.onEvent();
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

async function idleSamples(player, probe, count) {
  const latencies = [];
  for (let i = 0; i < count; i++) {
    await sleep(Math.random() < 0.5 ? 0 : 1); // the loop waits in the kernel, as an idle app's does
    const delivered = nextEvent(probe);
    const start = process.hrtime.bigint();
    player.command('ignore');
    latencies.push(Number((await delivered) - start) / 1000);
  }
  return latencies;
}

// Slices of SLICE_MS of synchronous work, one per turn; one command in each
// slice at a random offset, timed to the onEvent that follows.
function busySamples(player, probe, count) {
  const sliceNs = BigInt(SLICE_MS * 1e6);
  const latencies = [];
  return new Promise((resolve) => {
    let sent = null;
    const slice = () => {
      const begin = process.hrtime.bigint();
      const sendAt = begin + BigInt(Math.floor(Math.random() * SLICE_MS * 1e6));
      while (process.hrtime.bigint() < begin + sliceNs) {
        if (sent === null && latencies.length < count && process.hrtime.bigint() >= sendAt) {
          nextEvent(probe).then((at) => {
            latencies.push(Number(at - sent) / 1000);
            sent = null;
          });
          sent = process.hrtime.bigint();
          player.command('ignore');
        }
      }
      if (latencies.length < count) setImmediate(slice);
      else resolve(latencies);
    };
    setImmediate(slice);
  });
}

function describe(latencies) {
  return { p50Us: percentile(latencies, 50), p99Us: percentile(latencies, 99), maxUs: percentile(latencies, 100) };
}

async function main() {
  const { MpvPlayer } = addon.load();
  const probe = { onEvent: null };
  const { player, attached } = attachedPlayer(MpvPlayer, { onEvent: probedHandler(probe) });
  if (!attached) throw new Error('the player did not attach to its host window');
  await sleep(50);
  await turns(2);
  await idleSamples(player, probe, 100); // warm-up
  const idle = await idleSamples(player, probe, SAMPLES);
  const busy = await busySamples(player, probe, SAMPLES);
  return { samples: SAMPLES, sliceMs: SLICE_MS, idle: describe(idle), busy: describe(busy) };
}

runPhase(main);
