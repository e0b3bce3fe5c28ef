'use strict';
// npm run test:win: cross-builds the Windows add-on with the libmpv double and
// the test helper, then runs the tests in a Windows node.exe under Wine 10
// (scripts/lib/wine-session.js).
//
//   node scripts/test-win.js [--no-build] [--build-dir DIR] [--node-version V] [test files...]
//
// Without test files it runs test/double/ (the libmpv double's tests, which
// run on either platform) and test/win32/ (Windows only). The double is not put on PATH, so an add-on loaded before
// testkit/double.js fails to load ("Module not found") rather than
// binding the double unnoticed. Where the real Windows libmpv has been built
// (build/libmpv-win/libmpv-2.dll, npm run build:libmpv-win), test/win32-real/
// runs against it afterwards, in a node.exe run of its own that finds the DLL
// through LUMERACK_MPV_LIBMPV_DIR, one file at a time: its cases read the
// screen, where another file's windows would cover theirs. That run has a
// PulseAudio server of its own (testkit/pulse.js), which Wine's winepulse
// reaches through PULSE_SERVER, and the cases ask for recordings of its sink
// through LUMERACK_TEST_PULSE_RECORDER. --build-dir
// points the tests at another build of the .node files (LUMERACK_TEST_BUILD).
// A node.exe run passes only when its status is 0 and its TAP summary says
// every test passed (scripts/lib/test-summary.js): under Wine a status of 0
// is not proof. Exits with 1 when a run failed, else 0.
const path = require('node:path');
const { ensureDisplay } = require('./lib/xvfb');
const buildWin = require('./build-win');
const wineEnv = require('./lib/wine-session');
const libmpvWin = require('./lib/libmpv-win-dll');
const pulse = require('../testkit/pulse');
const paths = require('../testkit/paths');
const { runFailure } = require('./lib/test-summary');

const { suites, testFilesIn } = paths;

function parseArguments(argv) {
  const options = { build: true, buildDir: paths.win32.outputDir, nodeVersion: wineEnv.DEFAULT_NODE_VERSION, files: [] };
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--no-build') options.build = false;
    else if (argv[i] === '--build-dir') options.buildDir = path.resolve(argv[++i]);
    else if (argv[i] === '--node-version') options.nodeVersion = argv[++i];
    else options.files.push(argv[i]);
  }
  return options;
}

function defaultTestFiles() {
  const realLibmpv = libmpvWin.available() ? testFilesIn(suites.win32Real) : [];
  return [...testFilesIn(suites.double), ...testFilesIn(suites.win32), ...realLibmpv];
}

// A file of test/win32-real/: it runs against the real DLL, in a node.exe of its own.
const isRealLibmpvTest = (file) => path.resolve(paths.root, file).startsWith(path.join(paths.root, suites.win32Real) + path.sep);

// The node.exe runs: the double's files, then the real libmpv's.
function testRuns(files) {
  const real = files.filter(isRealLibmpvTest);
  const runs = [];
  const standIn = files.filter((file) => !real.includes(file));
  if (standIn.length > 0) runs.push({ label: 'node-test', files: standIn, args: [], env: {} });
  if (real.length > 0) {
    if (!libmpvWin.available()) throw new Error(`${paths.libmpvWin.dll} is missing: npm run build:libmpv-win`);
    runs.push({ label: 'node-test-libmpv', files: real, args: ['--test-concurrency=1'], env: libmpvWin.environment(wineEnv.toWindowsPath) });
  }
  return runs;
}

// Windows programs see Unix paths through drive Z:.
function windowsTestFile(file) {
  return path.isAbsolute(file) ? wineEnv.toWindowsPath(file) : file.replace(/\//g, '\\');
}

function seconds(since) {
  return (Number(process.hrtime.bigint() - since) / 1e9).toFixed(1);
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  if (options.build) buildWin.build({ tests: true });

  const files = options.files.length > 0 ? options.files : defaultTestFiles();
  if (files.length === 0) throw new Error('no test files');
  const runs = testRuns(files);

  const nodeExe = wineEnv.ensureNodeExe(options.nodeVersion);
  const host = wineEnv.ensureRenamedHost(nodeExe);
  const display = await ensureDisplay();
  let wine = null;
  let sound = null;
  const cleanUp = async () => {
    if (wine) wine.stop();
    display.stop();
    if (sound) await sound.stop();
  };
  // Interrupted while node.exe runs, the run ends it through the wineserver,
  // still prints what it wrote, and stops Xvfb on the way out.
  let interruptedBy = 0;
  for (const [signal, number] of [['SIGINT', 2], ['SIGTERM', 15]]) {
    process.once(signal, () => {
      interruptedBy = number;
      if (wine) {
        wine.stop();
      } else {
        cleanUp().finally(() => process.exit(128 + number));
      }
    });
  }
  try {
    const real = runs.find((run) => run.label === 'node-test-libmpv');
    if (real) {
      sound = await pulse.startForWindows();
      Object.assign(real.env, sound.env);
    }
    const opened = process.hrtime.bigint();
    wine = await wineEnv.openWine({
      display: display.display,
      // Test files named by absolute paths may lie outside this checkout.
      binds: [options.buildDir, ...(sound ? [sound.dir] : []), ...files.filter((file) => path.isAbsolute(file)).map((file) => path.dirname(file))],
      env: { LUMERACK_TEST_BUILD: wineEnv.toWindowsPath(options.buildDir) },
    });
    console.log(`wine 10 session open after ${seconds(opened)} s`);

    const failed = [];
    for (const run of runs) {
      if (interruptedBy) break;
      const started = process.hrtime.bigint();
      const args = ['--expose-gc', '--test', '--test-reporter=tap', ...run.args, ...run.files.map(windowsTestFile)];
      const status = await wine.run(host, args, { label: run.label, env: run.env });
      const failure = runFailure(status, wine.stdoutOf(run.label));
      console.log(`node.exe --test under Wine 10 (${run.label}): exit ${status} after ${seconds(started)} s: ${failure ?? 'passed'}`);
      if (failure !== null) failed.push(run.label);
    }
    if (interruptedBy) return 128 + interruptedBy;
    return failed.length === 0 ? 0 : 1;
  } finally {
    await cleanUp();
  }
}

main().then(
  (status) => process.exit(status),
  (error) => {
    console.error(error.message);
    process.exit(1);
  },
);
