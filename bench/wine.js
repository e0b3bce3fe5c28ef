#!/usr/bin/env node
'use strict';
// npm run bench:win: phases of the bench under Wine 10 with the real Windows
// libmpv (build/libmpv-win/libmpv-2.dll, npm run build:libmpv-win), each in
// a Windows node.exe of its own under another name, on a private Xvfb, as
// the Windows demo runs:
//
//   calls       getProperty, setProperty and command against the same libmpv
//               calls in a C loop (bench/native/mpv_loops.cc built for
//               Windows), taking turns in one process; no IPC ways (there
//               is no mpv program under Wine)
//   firstFrame  the add-on's player against libmpv started from C
//               (bench/native/c_player.cc): same options, file and host window
//   held        the longest call while files open, switch and stop
//
// Prints each phase's table and ends with one line of JSON: the figures
// under the names the Linux run gives them (getPropertyVsC, setPropertyVsC,
// commandVsC, firstFrameVsC, the held ones), then each phase's result. What
// they include: Direct3D 11 is Wine's (wined3d) over Mesa's software OpenGL,
// decoding FFmpeg's on the CPU, and every Win32 and kernel call goes
// through Wine.
//
//   node bench/wine.js [--no-build] [--rounds N] [--only PHASE,...]
//
// --rounds sets the held phase's rounds (4), --only the phases that run.
// The Windows node.exe cannot run Linux programs, so the files are made here
// with ffmpeg, into build/bench-win-media/.
//
// The held phase runs only the configurations with force-window=yes: with
// the add-on's options alone, stop closes libmpv's video output and destroys
// its window, and under Wine a getProperty made meanwhile waited for good
// (libmpv's core waits for its window thread, which waits for this thread
// to take a message sent to the add-on's child window; this thread waits
// in getProperty for the core). See "Keeping the app responsive" in the
// README.
const HELD_CONFIGS = 'forceWindow,advised';
const fs = require('node:fs');
const path = require('node:path');
const { startXvfb } = require('../scripts/lib/xvfb');
const buildWin = require('../scripts/build-win');
const wineEnv = require('../scripts/lib/wine-session');
const libmpvWin = require('../scripts/lib/libmpv-win-dll');
const { RESULT_PREFIX } = require('./lib/harness');
const { loadAverage } = require('./lib/machine');
const report = require('./lib/report');
const { heldFigures } = require('./lib/held-report');

const paths = require('../testkit/paths');

const MEDIA_DIR = paths.bench.winMediaDir;
const CALL_ROUNDS = '7';

const PHASES = {
  calls: { script: 'calls.js', env: () => ({ BENCH_ROUNDS: CALL_ROUNDS }) },
  firstFrame: { script: 'first-frame.js', env: () => ({}) },
  held: {
    script: 'held.js',
    env: (options) => ({ BENCH_HELD_ROUNDS: options.rounds, BENCH_HELD_VERBOSE: '1', BENCH_HELD_CONFIGS: HELD_CONFIGS }),
  },
};

function parseArguments(argv) {
  const value = (name, fallback) => (argv.includes(name) ? argv[argv.indexOf(name) + 1] : fallback);
  const only = value('--only', Object.keys(PHASES).join(',')).split(',');
  const unknown = only.filter((name) => !(name in PHASES));
  if (unknown.length > 0) throw new Error(`no such phase: ${unknown.join(', ')}`);
  return { build: !argv.includes('--no-build'), rounds: value('--rounds', '4'), only };
}

function mediaClips(only) {
  const clips = [
    ...(only.includes('held') ? require('./phases/held').mediaClips() : []),
    ...(only.includes('firstFrame') ? require('./phases/first-frame').mediaClips() : []),
  ];
  return clips.filter((clip, i) => clips.findIndex(({ name }) => name === clip.name) === i);
}

// A phase's result line, from what its stdout said.
function resultOf(name, stdout) {
  const line = stdout.split(/\r?\n/).find((text) => text.startsWith(RESULT_PREFIX));
  if (!line) throw new Error(`the ${name} phase reported no result`);
  return JSON.parse(line.slice(RESULT_PREFIX.length));
}

async function runPhases(options) {
  const host = wineEnv.ensureRenamedHost(wineEnv.ensureNodeExe());
  const display = await startXvfb({ width: 1024, height: 640 });
  const session = await wineEnv.openWine({ display: display.display });
  const results = {};
  try {
    for (const name of options.only) {
      const phase = PHASES[name];
      const label = `bench-${name}`;
      const started = Date.now();
      const load = { start: loadAverage() };
      const status = await session.run(host, ['--expose-gc', `bench\\phases\\${phase.script}`], {
        env: {
          LUMERACK_MPV_LIBMPV_DIR: wineEnv.toWindowsPath(paths.libmpvWin.dllDir),
          LUMERACK_TEST_BUILD: wineEnv.toWindowsPath(paths.win32.outputDir),
          BENCH_MEDIA_DIR: wineEnv.toWindowsPath(MEDIA_DIR),
          ...phase.env(options),
        },
        cwd: paths.root,
        label,
      });
      // Under Wine a status of 0 is no proof: the result line is.
      const result = resultOf(name, session.stdoutOf(label));
      if (status !== 0) throw new Error(`the ${name} phase ended with status ${status}`);
      // Windows' os.loadavg() reads zeros: the machine's load is Linux's.
      results[name] = { ...result, load: { start: load.start, end: loadAverage() } };
      process.stderr.write(`bench:win: ${name} done in ${((Date.now() - started) / 1000).toFixed(1)} s\n`);
    }
  } finally {
    session.stop();
    display.stop();
  }
  return results;
}

const round = (value, digits) => (Number.isFinite(value) ? Number(value.toFixed(digits)) : null);
const yesNo = (met) => (met ? 'yes' : 'NO');

// The figures under the Linux run's names.
function summarise(results) {
  const summary = {};
  if (results.calls) {
    for (const name of ['getProperty', 'setProperty', 'command']) summary[`${name}VsC`] = round(results.calls.operations[name].vsC, 3);
  }
  if (results.firstFrame) summary.firstFrameVsC = round(results.firstFrame.ratioOfMedians, 3);
  if (results.held) Object.assign(summary, heldFigures(results.held));
  return summary;
}

function goalRows(summary, results) {
  const rows = [];
  if (results.calls) {
    for (const name of ['getProperty', 'setProperty', 'command']) {
      const op = results.calls.operations[name];
      const ratio = summary[`${name}VsC`];
      rows.push([`${name}: JS / C loop (${name}VsC; ${round(op.ns.js / 1000, 2)} / ${round(op.ns.c / 1000, 2)} µs)`, ratio, '<= 1.15', yesNo(ratio <= 1.15)]);
    }
  }
  if (results.firstFrame) {
    const f = results.firstFrame;
    rows.push([`time to first frame, later player, h264 file: add-on / libmpv from C (firstFrameVsC; ${f.addonMs.p50} / ${f.cMs.p50} ms)`,
      summary.firstFrameVsC, '<= 1.05', yesNo(summary.firstFrameVsC <= 1.05)]);
  }
  return rows;
}

function tables(summary, results) {
  const lines = ['', report.markdownTable(['figure', 'measured', 'goal', 'met'], goalRows(summary, results))];
  if (results.calls) lines.push('', report.markdownTable(report.TIME_HEADER, report.timeRows(results.calls)));
  if (results.firstFrame) {
    const f = results.firstFrame;
    lines.push('', `first frame: ${f.samples} players each way; add-on ${f.addonMs.p50} ms (p10–p90 ${f.addonMs.p10}–${f.addonMs.p90}), ` +
      `C ${f.cMs.p50} ms (${f.cMs.p10}–${f.cMs.p90}); median of the pairs' ratios ${f.medianPairRatio}`);
  }
  if (results.held) {
    lines.push('', report.markdownTable(report.heldHeader(results.held), report.heldRows(results.held)), '', `held: ${results.held.rounds} rounds`);
  }
  for (const [name, result] of Object.entries(results)) {
    lines.push(`${name}: load average (1, 5, 15 min) at the start ${result.load.start.join(', ')}; at the end ${result.load.end.join(', ')}`);
  }
  return lines;
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  if (!libmpvWin.available()) throw new Error(`${paths.libmpvWin.dll} is missing: npm run build:libmpv-win`);
  if (options.build) buildWin.build({ tests: true, bench: true });
  if (!fs.existsSync(paths.win32.benchAddon)) throw new Error(`${path.relative(paths.root, paths.win32.benchAddon)} is missing: run without --no-build`);
  libmpvWin.makeClips(MEDIA_DIR, mediaClips(options.only));
  const results = await runPhases(options);
  const summary = summarise(results);
  process.stdout.write(`${[...tables(summary, results), JSON.stringify({ ...summary, ...results })].join('\n')}\n`);
  return 0;
}

main().then(
  (status) => process.exit(status),
  (error) => {
    console.error(`bench:win: ${error.message}`);
    process.exit(1);
  },
);
