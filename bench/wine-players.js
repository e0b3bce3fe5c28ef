#!/usr/bin/env node
'use strict';
// npm run bench:win-players: memory per player under Wine 10 with the real
// Windows libmpv (build/libmpv-win/libmpv-2.dll), the add-on's players
// against libmpv's alone in the same Windows process
// (bench/phases/players-win.js), in a Windows node.exe under another name
// on a private Xvfb, as bench:win runs. Prints what a player leaves behind
// for each kind, and ends with one line of JSON. A figure, not a goal.
//
//   node bench/wine-players.js [--no-build] [--players N] [--kinds a,b]
const buildWin = require('../scripts/build-win');
const libmpvWin = require('../scripts/lib/libmpv-win-dll');
const { runWinePhase } = require('./lib/wine-phase');
const report = require('./lib/report');
const paths = require('../testkit/paths');

const MEDIA_DIR = paths.bench.winMediaDir;
const LABEL = 'bench-players-win';
// 10 s of 640 x 360 H.264 with AAC sound: every player decodes and draws
// video, and opens (or tries to open) its audio output.
const CLIP = {
  name: 'players-win.mp4',
  args: ['-f', 'lavfi', '-i', 'testsrc2=s=640x360:r=25:d=10', '-f', 'lavfi', '-i', 'sine=f=440:d=10',
    '-c:v', 'libx264', '-pix_fmt', 'yuv420p', '-c:a', 'aac', '-shortest'],
};

function parseArguments(argv) {
  const valueOf = (name, fallback) => (argv.includes(name) ? argv[argv.indexOf(name) + 1] : fallback);
  return { build: !argv.includes('--no-build'), players: valueOf('--players', '60'), kinds: valueOf('--kinds', '') };
}

const KIND_LABELS = {
  addon: 'the add-on, stopped first',
  libmpv: 'libmpv alone, stopped first',
  libmpvNoVideo: 'libmpv alone, vo=null, stopped first',
  addonDropped: 'the add-on, dropped while it plays',
  libmpvTerminated: 'libmpv alone, terminated while it plays',
};
const kib = (value) => (value === null || Number.isNaN(value) ? 'n/a' : `${Math.round(value)} KiB`);

async function main() {
  const options = parseArguments(process.argv.slice(2));
  if (options.build) buildWin.build({ tests: true, bench: true });
  libmpvWin.makeClips(MEDIA_DIR, [CLIP]);
  const env = { BENCH_PLAYERS: options.players, ...(options.kinds ? { BENCH_KINDS: options.kinds } : {}) };
  const { status, result, load } = await runWinePhase({ phase: 'players-win', label: LABEL, mediaDir: MEDIA_DIR, env });
  if (status !== 0) return status;
  const rows = Object.entries(result.perPlayerKiB).map(([kind, parts]) => {
    const late = result.late.perPlayerKiB[kind];
    return [KIND_LABELS[kind] ?? kind, String(result.players[kind]), kib(parts.workingSet), kib(parts.pagefile), String(result.late.players[kind]), kib(late.workingSet), kib(late.pagefile)];
  });
  const lines = [
    '',
    report.markdownTable(['what a player leaves behind, under Wine', 'players', 'resident', 'anonymous', 'of them the last', 'resident', 'anonymous'], rows),
    '',
    `${result.block} of each kind in turn, the first ${result.block} of each a warm-up; resident is the working set Wine reports (Linux's VmRSS), anonymous its commit charge (RssAnon); the process from ${Math.round(result.startMiB.workingSet)} to ${Math.round(result.endMiB.workingSet)} MiB resident (${Math.round(result.startMiB.pagefile)} to ${Math.round(result.endMiB.pagefile)} anonymous); threads ${result.threads.start} then ${result.threads.end}; load average (1, 5, 15 min) at the start: ${load.start.join(', ')}; at the end: ${load.end.join(', ')}`,
    JSON.stringify({ ...result, series: undefined, load }),
  ];
  process.stdout.write(`${lines.join('\n')}\n`);
  return 0;
}

main().then(
  (status) => process.exit(status),
  (error) => {
    console.error(`bench:win-players: ${error.message}`);
    process.exit(1);
  },
);
