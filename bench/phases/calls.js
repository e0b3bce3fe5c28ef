'use strict';
// getProperty, setProperty and command from JavaScript on an idle real
// libmpv player, side by side with the same libmpv calls in a C loop and
// with the same requests over mpv's JSON IPC (a separate mpv process). The
// in-process ways take turns in short chunks (runRound), so a slow spell of
// a shared machine falls on all of them alike; every figure is a median.
// Under Wine (bench/wine.js) there is no mpv program to ask over IPC: the
// Windows run has the in-process ways only.
const addon = require('../../testkit/addon');
const hostWindow = require('../../testkit/host-window');
const { attachedPlayer } = require('../../testkit/playback');
const { ERROR } = require('../../testkit/client-api');
const { MpvIpc } = require('../lib/ipc');
const { median, percentile } = require('../lib/stats');
const { benchNative, PLAYER_OPTIONS, runMessageLoop, turns, sleep, runPhase } = require('../lib/harness');

const ROUNDS = Number(process.env.BENCH_ROUNDS || 9);
const CHUNKS = 20; // per round and way, in-process
const CHUNK_CALLS = 1_000;
const IPC_CALLS = 2_000; // per round and way, over the socket
// Commands between two loop turns. libmpv refuses mpv_command_async once
// about 1000 replies are outstanding, so a batch stays well below that.
const COMMAND_BATCH = 100;
const SETTLE_MS = 2_000;

function jsLoop(call) {
  return (n) => {
    const start = process.hrtime.bigint();
    for (let i = 0; i < n; i++) call();
    return Number(process.hrtime.bigint() - start);
  };
}

// command() in batches with a loop turn after each: the turn is where the
// add-on drains the replies, so it is timed too. A command libmpv refuses
// because too many replies are outstanding goes out again after a turn, as
// the C loop sends it again after waiting for a reply.
function jsCommandLoop(player, words) {
  return async (n) => {
    let refused = 0;
    const start = process.hrtime.bigint();
    for (let done = 0; done < n; ) {
      for (let i = 0; i < COMMAND_BATCH && done < n; i++) {
        const status = player.command(...words);
        if (status === ERROR.EVENT_QUEUE_FULL) {
          refused++;
          break;
        }
        if (status < 0) throw new Error(`command(${words}) gave ${status}`);
        done++;
      }
      await turns(1);
    }
    const ns = Number(process.hrtime.bigint() - start);
    await sleep(5); // untimed: the last replies come in
    await turns(2);
    return { ns, refused };
  };
}

// The add-on's own work in a call, without libmpv: a name holding a NUL is
// converted and refused before any libmpv call is made (what is then
// missing is only making the result).
const ADDON_ENTRY = {
  getProperty: (player) => player.getProperty('pa\0use'),
  setProperty: (player) => player.setProperty('pa\0use', 'no'),
  command: (player) => player.command('ig\0nore'),
};

function addonEntryNs(player) {
  const entry = {};
  for (const [name, call] of Object.entries(ADDON_ENTRY)) {
    const samples = [];
    for (let round = 0; round < 7; round++) {
      const n = 100_000;
      const start = process.hrtime.bigint();
      for (let i = 0; i < n; i++) call(player);
      samples.push(Number(process.hrtime.bigint() - start) / n);
    }
    entry[name] = Math.round(median(samples));
  }
  return entry;
}

// Each way runs n calls and gives back ns, or { ns, refused }.
// cWithAddonGap is the C loop pausing, between two calls, as long as the
// add-on's own work takes: what that pause alone costs the libmpv calls.
// Without `ipc`, the IPC ways are left out.
function operations(player, bench, cHandle, ipc, gapNs) {
  const ops = [
    {
      name: 'getProperty',
      ways: {
        js: jsLoop(() => player.getProperty('pause')),
        c: (n) => bench.getPropertyLoop(cHandle, 'pause', n),
        cWithAddonGap: (n) => bench.getPropertyLoop(cHandle, 'pause', n, gapNs.getProperty),
        ipcSequential: (n) => ipc.sequential(['get_property', 'pause'], n),
        ipcPipelined: (n) => ipc.pipelined(['get_property', 'pause'], n),
      },
    },
    {
      name: 'setProperty',
      ways: {
        js: jsLoop(() => player.setProperty('pause', 'no')),
        c: (n) => bench.setPropertyLoop(cHandle, 'pause', 'no', n),
        cWithAddonGap: (n) => bench.setPropertyLoop(cHandle, 'pause', 'no', n, gapNs.setProperty),
        ipcSequential: (n) => ipc.sequential(['set_property', 'pause', false], n),
        ipcPipelined: (n) => ipc.pipelined(['set_property', 'pause', false], n),
      },
    },
    {
      name: 'command',
      ways: {
        js: jsCommandLoop(player, ['ignore']),
        c: (n) => bench.commandLoop(cHandle, ['ignore'], n, COMMAND_BATCH),
        cWithAddonGap: (n) => bench.commandLoop(cHandle, ['ignore'], n, COMMAND_BATCH, gapNs.command),
        ipcSequential: (n) => ipc.sequential(['ignore'], n),
        ipcPipelined: (n) => ipc.pipelined(['ignore'], n),
      },
    },
  ];
  if (ipc === null) {
    for (const op of ops) op.ways = Object.fromEntries(Object.entries(op.ways).filter(([way]) => !isIpc(way)));
  }
  return ops;
}

const isIpc = (way) => way.startsWith('ipc');

async function timeWay(op, way, n, record) {
  const outcome = await op.ways[way](n);
  const { ns, refused = 0 } = typeof outcome === 'number' ? { ns: outcome } : outcome;
  record(op.name, way, ns / n, refused);
}

// The in-process ways run in short chunks taken in turn (JavaScript, C,
// ...), so a slow spell of the machine falls on all of them alike; the
// ratios are medians over chunk pairs. The IPC ways, far slower, run once
// a round.
async function runRound(ops, round, record) {
  for (let o = 0; o < ops.length; o++) {
    const op = ops[(o + round) % ops.length];
    const local = Object.keys(op.ways).filter((way) => !isIpc(way));
    for (let chunk = 0; chunk < CHUNKS; chunk++) {
      for (let w = 0; w < local.length; w++) {
        await timeWay(op, local[(w + chunk + round) % local.length], CHUNK_CALLS, record);
      }
    }
    for (const way of Object.keys(op.ways).filter(isIpc)) await timeWay(op, way, IPC_CALLS, record);
  }
}

function summarise(samples) {
  const summary = {};
  for (const [name, { perCall, refused }] of Object.entries(samples)) {
    const pairs = (numerator, denominator) => perCall[numerator].map((v, i) => v / perCall[denominator][i]);
    // An IPC figure is set against the JavaScript chunks of its own round.
    const perRoundMedian = (way) => perCall.js.reduce((rounds, v, i) => {
      (rounds[Math.floor(i / CHUNKS)] ??= []).push(v);
      return rounds;
    }, []).map((values, round) => perCall[way][round] / median(values));
    const entry = {
      ns: Object.fromEntries(Object.entries(perCall).map(([way, values]) => [way, median(values)])),
      vsC: median(pairs('js', 'c')),
      vsCSpread: [percentile(pairs('js', 'c'), 10), percentile(pairs('js', 'c'), 90)],
      // A shared machine only ever adds time: the fastest quarter of each
      // way's chunks is the nearest to an undisturbed one.
      vsCQuiet: percentile(perCall.js, 25) / percentile(perCall.c, 25),
      refused,
    };
    if (perCall.ipcSequential) {
      entry.ipcSequentialVsJs = median(perRoundMedian('ipcSequential'));
      entry.ipcPipelinedVsJs = median(perRoundMedian('ipcPipelined'));
      entry.ipcSequentialVsC = median(perCall.ipcSequential) / median(perCall.c);
    }
    if (perCall.cWithAddonGap) {
      entry.cWithAddonGapVsC = median(pairs('cWithAddonGap', 'c'));
      entry.vsCWithAddonGap = median(pairs('js', 'cWithAddonGap'));
    }
    summary[name] = entry;
  }
  return summary;
}

async function main() {
  runMessageLoop();
  const { MpvPlayer } = addon.load();
  const bench = benchNative();
  // onEvent must not reach the player, or the player could never be collected.
  const { player, attached } = attachedPlayer(MpvPlayer);
  if (!attached) throw new Error('the player did not attach to its host window');
  const cHost = hostWindow.create(400, 300);
  const cHandle = bench.createHandle([...PLAYER_OPTIONS, ['wid', String(cHost)]]);
  const ipc = process.platform === 'win32' ? null : await MpvIpc.start();
  try {
    if (player.getProperty('pause') !== 'no') throw new Error('the player is not idle and unpaused');
    if (ipc && (await ipc.request(['get_property', 'pause'])) !== false) throw new Error('IPC: unexpected pause value');
    // Both handles load libmpv's built-in scripts when they start; let that
    // settle before anything is timed.
    await sleep(SETTLE_MS);
    const gapNs = addonEntryNs(player);
    const ops = operations(player, bench, cHandle, ipc, gapNs);
    await runRound(ops, 0, () => {}); // warm-up: JIT, caches, libmpv's first calls
    const samples = {};
    for (let round = 0; round < ROUNDS; round++) {
      await runRound(ops, round, (name, way, nsPerCall, refused) => {
        samples[name] ??= { perCall: {}, refused: {} };
        (samples[name].perCall[way] ??= []).push(nsPerCall);
        samples[name].refused[way] = (samples[name].refused[way] ?? 0) + refused;
      });
    }
    return { rounds: ROUNDS, chunks: CHUNKS, chunkCalls: CHUNK_CALLS, ipcCalls: IPC_CALLS, commandBatch: COMMAND_BATCH, addonEntryNs: gapNs, operations: summarise(samples) };
  } finally {
    await ipc?.stop();
    bench.destroyHandle(cHandle);
  }
}

runPhase(main);
