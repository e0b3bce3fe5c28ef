'use strict';
// Builds the reproductions (build/repro, LUMERACK_REPRO=ON) and runs each
// variant many times, several at a time, under one X display (a private
// Xvfb unless DISPLAY names a live one); prints how each run ended.
//
//   node repro/xim-race/run.js [--runs N] [--jobs K] [variant...]
//
// A corrupted heap shows as an abort (signal SIGABRT or SIGSEGV) or a hang
// (killed after the time-out); runs several at a time on a busy machine
// show it more often than runs in series.
const { spawn } = require('node:child_process');
const path = require('node:path');
const { ensureDisplay } = require('../../scripts/lib/xvfb');
const cmakeJs = require('../../scripts/lib/cmake-js');
const { repro: buildFolders } = require('../../testkit/paths');

const VARIANTS = {
  'xim-race': ['xim_race'],
  'xim-race-serialised': ['xim_race', '--serialise'],
  'mpv-16': ['mpv_start_race'],
  'mpv-16-serialised': ['mpv_start_race', '--serialise'],
  'mpv-32': ['mpv_start_race', '--players', '32'],
  'mpv-32-serialised': ['mpv_start_race', '--players', '32', '--serialise'],
};
const TIMEOUT_MS = 120_000;

function parseArguments(argv) {
  const options = { runs: 100, jobs: 4, variants: [] };
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--runs') options.runs = Number(argv[++i]);
    else if (argv[i] === '--jobs') options.jobs = Number(argv[++i]);
    else options.variants.push(argv[i]);
  }
  if (options.variants.length === 0) options.variants = Object.keys(VARIANTS);
  for (const name of options.variants) {
    if (!VARIANTS[name]) throw new Error(`unknown variant ${name}; known: ${Object.keys(VARIANTS).join(', ')}`);
  }
  return options;
}

const build = () => cmakeJs.build({ buildDir: buildFolders.buildDir, defines: { LUMERACK_REPRO: 'ON' } }) === 0;

// How one run ended: 'ok', 'status N', 'SIGABRT', 'hang', with the last
// line of its standard error when it failed.
function runOnce(command, args, env) {
  return new Promise((resolve) => {
    const child = spawn(command, args, { env, stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    let hung = false;
    child.stderr.on('data', (chunk) => { stderr += chunk; });
    const timer = setTimeout(() => { hung = true; child.kill('SIGKILL'); }, TIMEOUT_MS);
    child.on('close', (status, signal) => {
      clearTimeout(timer);
      const end = hung ? 'hang' : signal ?? (status === 0 ? 'ok' : `status ${status}`);
      const lines = stderr.trim().split('\n');
      resolve({ end, message: end === 'ok' ? '' : lines[lines.length - 1] });
    });
  });
}

async function runMany(runs, jobs, command, args, env) {
  const ends = new Map();
  let next = 0;
  async function worker() {
    while (next < runs) {
      next++;
      const { end, message } = await runOnce(command, args, env);
      const key = end === 'ok' ? 'ok' : `${end}${message ? `: ${message.slice(0, 100)}` : ''}`;
      ends.set(key, (ends.get(key) ?? 0) + 1);
    }
  }
  await Promise.all(Array.from({ length: Math.min(jobs, runs) }, worker));
  return ends;
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  if (!build()) process.exit(1);
  const display = await ensureDisplay();
  const env = { ...process.env, DISPLAY: display.display };
  for (const name of options.variants) {
    const [program, ...args] = VARIANTS[name];
    const started = Date.now();
    const ends = await runMany(options.runs, options.jobs, path.join(buildFolders.binDir, program), args, env);
    const failed = options.runs - (ends.get('ok') ?? 0);
    console.log(`${name}: ${failed} of ${options.runs} failed (${options.jobs} at a time, ${((Date.now() - started) / 1000).toFixed(0)} s)`);
    for (const [end, count] of ends) if (end !== 'ok') console.log(`  ${count} × ${end}`);
  }
  display.stop();
}

main().catch((error) => {
  console.error(error.message);
  process.exit(1);
});
