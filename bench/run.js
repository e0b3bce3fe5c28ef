#!/usr/bin/env node
'use strict';
// npm run bench: builds the add-on with the libmpv test double and the
// benchmark's own add-on (build/bench), starts Xvfb when there is no
// display, runs every phase in a process of its own, prints the figures,
// writes bench/RESULTS.md, and ends its output with one line of JSON.
//
//   node bench/run.js [--quick] [--no-build] [--only PHASE,...]
//
// --quick runs every phase with small counts, to check the benchmark itself.
// --only runs the phases named (timed ones: calls, bridgeDouble, bridgeReal,
// held, firstFrame, scale; resource ones by their names below) and prints their
// results as JSON, writing no RESULTS.md.
// Needs the Debian packages of scripts/install-deps.sh and the mpv player
// (apt-get install mpv) for the JSON IPC comparison.
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { ensureDisplay } = require('../scripts/lib/xvfb');
const { RESULT_PREFIX } = require('./lib/harness');
const { describeMachine, mpvCliVersion } = require('./lib/machine');
const report = require('./lib/report');
const cmakeJs = require('../scripts/lib/cmake-js');
const { root, bench: benchBuild } = require('../testkit/paths');

const RESULTS_FILE = path.join(__dirname, 'RESULTS.md');
const PLAYERS_CHART_FILE = path.join(__dirname, 'players.svg');
const NOTES_MARKER = '<!-- notes: kept when the results are written again -->';
const PHASE_DEADLINE_MS = 9 * 60_000;

function parseArguments(argv) {
  const only = argv.includes('--only') ? argv[argv.indexOf('--only') + 1].split(',') : null;
  return { quick: argv.includes('--quick'), build: !argv.includes('--no-build'), only };
}

// The plan kept to the phases named.
function onlyPhases(plan, names) {
  const keep = (group) => Object.fromEntries(Object.entries(group).filter(([name]) => names.includes(name)));
  const kept = { timed: keep(plan.timed), resources: keep(plan.resources) };
  const unknown = names.filter((name) => !(name in kept.timed) && !(name in kept.resources));
  if (unknown.length > 0) throw new Error(`no such phase: ${unknown.join(', ')}`);
  return kept;
}

function countsFor(quick) {
  if (quick) return { rounds: 2, calls: 50_000, players: 20 };
  return { rounds: 7, calls: 1_000_000, players: 1_000 };
}

// Timing phases run alone, one after another. The resource runs count only
// what their own process holds, so they run side by side to save time.
// Every players run makes the same number of players: the add-on's,
// libmpv's alone, the add-on's on the double, the first two again with
// MALLOC_ARENA_MAX=2 (what the README recommends), and one player reused
// for as many files.
function phases(counts, quick) {
  const players = (kind, arenaMax) => ({
    script: 'resources.js',
    args: ['players'],
    env: { BENCH_PLAYER_KIND: kind, BENCH_PLAYERS: String(counts.players), ...(arenaMax ? { MALLOC_ARENA_MAX: String(arenaMax) } : {}) },
  });
  return {
    timed: {
      calls: { script: 'calls.js', env: { BENCH_ROUNDS: String(counts.rounds) } },
      bridgeDouble: { script: 'bridge-double.js' },
      bridgeReal: { script: 'bridge-real.js' },
      held: { script: 'held.js', env: { BENCH_QUICK: quick ? '1' : '0' } },
      firstFrame: { script: 'first-frame.js', env: { BENCH_QUICK: quick ? '1' : '0' } },
      scale: { script: 'scale.js', env: { BENCH_QUICK: quick ? '1' : '0' } },
    },
    resources: {
      calls: { script: 'resources.js', args: ['calls'], env: { BENCH_CALLS: String(counts.calls) } },
      addonPlayers: players('addon'),
      addonPlayersOnDouble: players('double'),
      libmpvPlayers: players('libmpv'),
      addonPlayersArenaMax2: players('addon', 2),
      libmpvPlayersArenaMax2: players('libmpv', 2),
      reusedPlayer: players('reuse'),
    },
  };
}

function checkPrerequisites() {
  if (!mpvCliVersion()) {
    throw new Error('the mpv player is needed for the JSON IPC comparison: apt-get install mpv');
  }
}

// cmake-js's output goes to stderr: stdout ends with the run's JSON line.
function build() {
  const defines = { LUMERACK_TESTS: 'ON', LUMERACK_BENCH: 'ON', LUMERACK_SANITIZE: 'OFF' };
  const status = cmakeJs.build({ buildDir: benchBuild.buildDir, defines, stdio: ['ignore', process.stderr, 'inherit'] });
  if (status !== 0) throw new Error(`the bench's build exited with ${status}`);
}

// libmpv probes for Wayland and complains on every player when
// XDG_RUNTIME_DIR is missing; a private one keeps the output readable.
function runtimeDirectory() {
  const current = process.env.XDG_RUNTIME_DIR;
  if (current && fs.existsSync(current)) return { dir: current, remove() {} };
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumerack-bench-xdg-'));
  fs.chmodSync(dir, 0o700);
  return { dir, remove: () => fs.rmSync(dir, { recursive: true, force: true }) };
}

// One phase in a process of its own; resolves to the result it reports.
function runPhase(name, { script, args = [], env = {} }, baseEnv) {
  return new Promise((resolve, reject) => {
    const started = Date.now();
    const child = spawn(process.execPath, ['--expose-gc', path.join(__dirname, 'phases', script), ...args], {
      cwd: root,
      env: { ...baseEnv, ...env },
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    let stdout = '';
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', (chunk) => {
      stdout += chunk;
    });
    const deadline = setTimeout(() => child.kill('SIGKILL'), PHASE_DEADLINE_MS);
    child.on('error', reject);
    child.on('exit', (code, signal) => {
      clearTimeout(deadline);
      const lines = stdout.split('\n');
      for (const line of lines) if (line && !line.startsWith(RESULT_PREFIX)) process.stderr.write(`[${name}] ${line}\n`);
      const resultLine = lines.find((line) => line.startsWith(RESULT_PREFIX));
      if (code !== 0 || !resultLine) {
        reject(new Error(`phase ${name} failed (${signal ?? `exit ${code}`})`));
        return;
      }
      process.stderr.write(`bench: ${name} done in ${((Date.now() - started) / 1000).toFixed(1)} s\n`);
      resolve(JSON.parse(resultLine.slice(RESULT_PREFIX.length)));
    });
  });
}

async function runAll(plan, baseEnv) {
  const results = {};
  for (const [name, phase] of Object.entries(plan.timed)) results[name] = await runPhase(name, phase, baseEnv);
  const entries = Object.entries(plan.resources);
  const outcomes = await Promise.all(entries.map(([name, phase]) => runPhase(name, phase, baseEnv)));
  results.resources = Object.fromEntries(entries.map(([name], i) => [name, outcomes[i]]));
  return results;
}

function existingNotes() {
  if (!fs.existsSync(RESULTS_FILE)) return `${NOTES_MARKER}\n`;
  const text = fs.readFileSync(RESULTS_FILE, 'utf8');
  const at = text.indexOf(NOTES_MARKER);
  return at >= 0 ? text.slice(at) : `${NOTES_MARKER}\n`;
}

function scaleIntroduction(scale) {
  const c = scale.counts;
  return [
    `Each figure is a median. The add-on's players and mpv programs take turns within each part; every player has a ${scale.host.width} × ${scale.host.height} host window of its own, and its first frame is the first poll of the window's pixels (about once a millisecond) that finds video.`,
    `The program runs with libmpv's defaults added and the add-on's options (all ${scale.options.compared} option values compared: only wid and the IPC socket differ), spawned idle, connected to, then sent loadfile.`,
    `Samples: ${c.first} first players (each in a fresh Node process) and ${c.later} later ones per source, half of the later ones released with command('stop') before they were dropped; ${c.pause} pause commands each way; ${c.readWindows} windows of ${c.readWindowMs} ms of reads; ${c.manyRounds} rounds of ${c.many.join(', ')} players in fresh processes (the middle round released before teardown), CPU over ${c.cpuWindowMs} ms after ${c.settleMs} ms of playing.`,
    `Load average (1, 5, 15 min) at the start of the phase: ${scale.load.start.join(', ')}; at its end: ${scale.load.end.join(', ')}.`,
  ].join(' ');
}

function heldIntroduction(held) {
  return [
    `One player at a time in ${held.rounds} rounds per configuration, taken in turn, each with a ${held.host.width} × ${held.host.height} host window; the app's reads are ${held.reads.join(', ')}.`,
    'Every call is timed; each step runs from the call that starts it until the reads see the player settled, and 200 ms more. A cell is the longest single call of the step: its median over the rounds / its maximum (the call that was longest most often).',
    `"Pause first" sets pause=yes on a playing file ${held.pauseFirstMs} ms before the stop or loadfile, and unpauses the next file on the onEvent that finds it started.`,
    `Load average (1, 5, 15 min) at the start of the phase: ${held.load.start.join(', ')}; at its end: ${held.load.end.join(', ')}.`,
  ].join(' ');
}

function firstFrameIntroduction(firstFrame) {
  const f = firstFrame;
  return [
    `${f.samples} later players each way, taken in turn, in one process: the add-on's (new MpvPlayer, attach, setProperty gpu-sw and ao, command loadfile) and a player of libmpv alone started by the same libmpv calls from C (bench/native/c_player.cc), with the same options, file and host window; the first frame is the first poll of the window's pixels that finds video.`,
    `Add-on ${f.addonMs.p50} ms (p10–p90 ${f.addonMs.p10}–${f.addonMs.p90}), C ${f.cMs.p50} ms (${f.cMs.p10}–${f.cMs.p90}); the ratio of the medians is firstFrameVsC, ${f.ratioOfMedians}; the median of the ratios of pairs taken next to each other, ${f.medianPairRatio}.`,
    `Load average at the start: ${f.load.start.join(', ')}; at the end: ${f.load.end.join(', ')}.`,
  ].join(' ');
}

function writeResults({ machine, command, summary, results, seconds, quick }) {
  fs.writeFileSync(PLAYERS_CHART_FILE, report.playersChart(results.scale));
  const lines = [
    '# Benchmark results',
    '',
    `Written by \`${command}\` on ${new Date().toISOString().slice(0, 10)}${quick ? ' (--quick: small counts, not figures to go by)' : ''}, in ${Math.round(seconds)} s.`,
    '',
    '## Machine',
    '',
    report.markdownTable(['CPU', 'cores', 'memory', 'node', 'libmpv', 'mpv (IPC)', 'kernel', 'C library'], [
      [machine.cpu, machine.cores, `${machine.memoryGiB} GiB`, machine.node, machine.libmpv, machine.mpvCli, machine.kernel, machine.glibc],
    ]),
    '',
    'Prerequisites: the Debian packages of `scripts/install-deps.sh`, and `apt-get install mpv` for the JSON IPC comparison.',
    '',
    '## Figures against the goals',
    '',
    report.markdownTable(['figure', 'measured', 'goal', 'met'], report.goalRows(summary, results)),
    '',
    '## Many players: the add-on against the mpv program over IPC',
    '',
    scaleIntroduction(results.scale),
    '',
    report.markdownTable(report.SCALE_HEADER, report.scaleRows(results.scale)),
    '',
    `![Resident memory, proportional memory and CPU per player against 1 to ${Math.max(...Object.keys(results.scale.many.byCount).map(Number))} players at once: the add-on's players in one Node process against as many mpv programs](${path.basename(PLAYERS_CHART_FILE)})`,
    '',
    '## The JavaScript thread held while files open, switch and stop',
    '',
    heldIntroduction(results.held),
    '',
    report.markdownTable(report.heldHeader(results.held), report.heldRows(results.held)),
    '',
    '## First frame: the add-on against libmpv from C',
    '',
    firstFrameIntroduction(results.firstFrame),
    '',
    '## Time a call, medians',
    '',
    `JS and C run in ${results.calls.chunks} chunks of ${results.calls.chunkCalls} calls a round, taken in turn, over ${results.calls.rounds} rounds; JS/C is the median of the chunk pairs' ratios; "fastest quarter" sets the 25th percentiles of the two ways' chunks against each other (a shared machine only ever adds time). IPC: ${results.calls.ipcCalls} requests a round each way. "C + add-on gap" is the C loop pausing, between two calls, as long as the add-on's own work takes (the last column: a call that the add-on refuses before it reaches libmpv).`,
    '',
    report.markdownTable(report.TIME_HEADER, report.timeRows(results.calls)),
    '',
    '## Memory and resources',
    '',
    'Growth from a start taken after a warm-up (10 players, 1,000 on the double, or 20,000 calls) to the end: as found, and with both ends counted after malloc_trim (memory still in use). Threads, file descriptors and X windows below the run\'s own host window: start → end.',
    '',
    report.markdownTable(report.RESOURCE_HEADER, report.resourceRows(results.resources)),
    '',
    `The resident set of the players runs, read every 10 players from a start taken after the warm-up and a malloc_trim: what it grew by up to the plateau (the first 30 % of the players), its least-squares slope from there to the end, and where it ended; anonymous memory (RssAnon: the C heap, V8's heap, stacks) apart from file pages (RssFile: the libraries' code and data); and the resident set at every tenth of the run.`,
    '',
    report.markdownTable(report.PLATEAU_HEADER, report.plateauRows(results.resources)),
    '',
    '## Summary (the JSON line of the run)',
    '',
    '```json',
    JSON.stringify(summary),
    '```',
    '',
    existingNotes(),
  ];
  fs.writeFileSync(RESULTS_FILE, lines.join('\n').replace(/\n+$/, '\n'));
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  const command = `npm run bench${options.quick ? ' -- --quick' : ''}`;
  const started = Date.now();
  checkPrerequisites();
  if (options.build) build();
  const display = await ensureDisplay();
  const runtime = runtimeDirectory();
  const baseEnv = {
    ...process.env,
    DISPLAY: display.display,
    XDG_RUNTIME_DIR: runtime.dir,
    LUMERACK_TEST_BUILD: benchBuild.outputDir,
  };
  const plan = phases(countsFor(options.quick), options.quick);
  let results;
  try {
    results = await runAll(options.only ? onlyPhases(plan, options.only) : plan, baseEnv);
  } finally {
    display.stop();
    runtime.remove();
  }
  if (options.only) {
    process.stdout.write(`${JSON.stringify(results)}\n`);
    return;
  }
  const summary = report.summarise(results);
  const seconds = (Date.now() - started) / 1000;
  writeResults({ machine: describeMachine(), command, summary, results, seconds, quick: options.quick });
  process.stdout.write(`${report.printTables(summary, results)}\n\nbench: ${Math.round(seconds)} s; written to ${path.relative(root, RESULTS_FILE)}\n`);
  process.stdout.write(`${JSON.stringify(summary)}\n`);
}

main().catch((error) => {
  console.error(`bench: ${error.message}`);
  process.exit(1);
});
