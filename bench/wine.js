#!/usr/bin/env node
'use strict';
// npm run bench:win: the held phase (bench/phases/held.js) under Wine 10
// with the real Windows libmpv (build/libmpv-win/libmpv-2.dll, npm run
// build:libmpv-win), in a Windows node.exe under another name on a private
// Xvfb, as the Windows demo runs. Prints the table of the longest calls and
// ends with one line of JSON. A figure, not a goal: Direct3D 11 is Wine's
// over Mesa's software OpenGL here, and decoding is FFmpeg's on the CPU.
//
//   node bench/wine.js [--no-build] [--rounds N]
//
// The Windows node.exe cannot run Linux programs, so the files are made
// here with ffmpeg, into build/bench-win-media/.
//
// Only the configurations with force-window=yes run: with the add-on's
// options alone, stop closes libmpv's video output and destroys its
// window, and under Wine a getProperty made meanwhile waited for good
// (libmpv's core waits for its window thread, which waits for this thread
// to take a message sent to the add-on's child window; this thread waits
// in getProperty for the core). See "Keeping the app responsive" in the
// README.
const CONFIGS = 'forceWindow,advised';
const buildWin = require('../scripts/build-win');
const libmpvWin = require('../scripts/lib/libmpv-win-dll');
const { runWinePhase } = require('./lib/wine-phase');
const { mediaClips } = require('./phases/held');
const report = require('./lib/report');

const paths = require('../testkit/paths');

const MEDIA_DIR = paths.bench.winMediaDir;
const LABEL = 'bench-held';

function parseArguments(argv) {
  const rounds = argv.includes('--rounds') ? argv[argv.indexOf('--rounds') + 1] : '4';
  return { build: !argv.includes('--no-build'), rounds };
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  if (options.build) buildWin.build({ tests: true });
  libmpvWin.makeClips(MEDIA_DIR, mediaClips());
  const env = { BENCH_HELD_ROUNDS: options.rounds, BENCH_HELD_VERBOSE: '1', BENCH_HELD_CONFIGS: CONFIGS };
  const { status, result: held, load } = await runWinePhase({ phase: 'held', label: LABEL, mediaDir: MEDIA_DIR, env });
  if (status !== 0) return status;
  const lines = [
    '',
    report.markdownTable(report.heldHeader(held), report.heldRows(held)),
    '',
    `${held.rounds} rounds; load average of this machine (1, 5, 15 min) at the start: ${load.start.join(', ')}; at the end: ${load.end.join(', ')}`,
    JSON.stringify({ ...held, load }),
  ];
  process.stdout.write(`${lines.join('\n')}\n`);
  return 0;
}

main().then(
  (status) => process.exit(status),
  (error) => {
    console.error(`bench:win: ${error.message}`);
    process.exit(1);
  },
);
