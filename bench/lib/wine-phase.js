'use strict';
// One phase of the benchmark in a Windows node.exe under Wine 10, with the
// real libmpv-2.dll (build/libmpv-win, npm run build:libmpv-win), under
// another name on a private Xvfb, as the Windows demo runs: for
// bench/wine-players.js (bench/wine.js runs its phases in one session).
const fs = require('node:fs');
const path = require('node:path');
const { startXvfb } = require('../../scripts/lib/xvfb');
const wineEnv = require('../../scripts/lib/wine-session');
const libmpvWin = require('../../scripts/lib/libmpv-win-dll');
const { RESULT_PREFIX } = require('./harness');
const { loadAverage } = require('./machine');
const paths = require('../../testkit/paths');

// The phase's result line, from the file its stdout went to.
function readResult(label) {
  const stdout = fs.readFileSync(path.join(paths.wine().logDir, `${label}.stdout.txt`), 'utf8');
  const line = stdout.split(/\r?\n/).find((text) => text.startsWith(RESULT_PREFIX));
  if (!line) throw new Error(`${label} reported no result`);
  return JSON.parse(line.slice(RESULT_PREFIX.length));
}

// Runs bench/phases/<phase>.js with the media in `mediaDir` (BENCH_MEDIA_DIR)
// and `env` besides; returns { status, result, load }: the result only when
// the status is 0, the load averages at the start and the end.
async function runWinePhase({ phase, label, mediaDir, env = {} }) {
  if (!libmpvWin.available()) throw new Error(`${paths.libmpvWin.dll} is missing: npm run build:libmpv-win`);
  const host = wineEnv.ensureRenamedHost(wineEnv.ensureNodeExe());
  const display = await startXvfb({ width: 1024, height: 640 });
  const load = { start: loadAverage() };
  let status;
  try {
    ({ status } = await wineEnv.runWindowsProgram(host, ['--expose-gc', `bench\\phases\\${phase}.js`], {
      display: display.display,
      env: {
        LUMERACK_MPV_LIBMPV_DIR: wineEnv.toWindowsPath(paths.libmpvWin.dllDir),
        LUMERACK_TEST_BUILD: wineEnv.toWindowsPath(paths.win32.outputDir),
        BENCH_MEDIA_DIR: wineEnv.toWindowsPath(mediaDir),
        ...env,
      },
      cwd: paths.root,
      label,
    }));
  } finally {
    display.stop();
  }
  load.end = loadAverage();
  return { status, result: status === 0 ? readResult(label) : null, load };
}

module.exports = { runWinePhase };
