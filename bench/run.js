#!/usr/bin/env node
'use strict';
// npm run bench: builds the add-on with the libmpv test double and the
// benchmark's own add-on (build/bench), starts Xvfb when there is no
// display, runs every phase in a process of its own, prints the figures,
// writes bench/RESULTS.md, and ends its output with one line of JSON.
//
//   node bench/run.js [--quick] [--no-build]
//
// --quick runs every phase with small counts, to check the benchmark itself.
// Needs the Debian packages of scripts/install-deps.sh and the mpv player
// (apt-get install mpv) for the JSON IPC comparison.
const { spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { ensureDisplay } = require('../scripts/display');
const { RESULT_PREFIX } = require('./lib/harness');
const { describeMachine, mpvCliVersion } = require('./lib/machine');
const report = require('./lib/report');

const root = path.resolve(__dirname, '..');
const BUILD_DIR = path.join('build', 'bench');
const RESULTS_FILE = path.join(__dirname, 'RESULTS.md');
const NOTES_MARKER = '<!-- notes: kept when the results are written again -->';
const PHASE_DEADLINE_MS = 9 * 60_000;

function parseArguments(argv) {
  return { quick: argv.includes('--quick'), build: !argv.includes('--no-build') };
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

function run(command, args) {
  const result = spawnSync(command, args, { cwd: root, stdio: ['ignore', process.stderr, 'inherit'] });
  if (result.error) throw result.error;
  if (result.status !== 0) throw new Error(`${path.basename(args[0] ?? command)} ${args[1] ?? ''} failed`);
}

// configure, then build: `cmake-js compile` would keep an older cache's options.
function build() {
  const cmakeJs = path.join(root, 'node_modules', 'cmake-js', 'bin', 'cmake-js');
  const common = ['--out', BUILD_DIR];
  run(process.execPath, [cmakeJs, 'configure', ...common, '--CDLUMERACK_TESTS=ON', '--CDLUMERACK_BENCH=ON', '--CDLUMERACK_SANITIZE=OFF']);
  run(process.execPath, [cmakeJs, 'build', ...common]);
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

function writeResults({ machine, command, summary, results, seconds, quick }) {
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
    LUMERACK_TEST_BUILD: path.join(root, BUILD_DIR, 'Release'),
  };
  let results;
  try {
    results = await runAll(phases(countsFor(options.quick), options.quick), baseEnv);
  } finally {
    display.stop();
    runtime.remove();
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
