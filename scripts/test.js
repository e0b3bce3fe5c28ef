'use strict';
// npm test: builds the add-on together with the libmpv test double and the
// test helper, then runs the test files of test/tools/, test/double/ and
// test/x11/ under one X display (a private Xvfb unless DISPLAY names a live
// one). Which files run is decided by their folder alone.
//
//   node scripts/test.js [--build-dir DIR] [--sanitize] [--churn N] [--sequential N] [test files...]
//
// --sanitize builds with AddressSanitizer and UndefinedBehaviorSanitizer
// and runs the tests under them (see sanitizer.js). --churn sets how many
// players the churn tests make and destroy, --sequential how many the
// churn test that makes them one after another makes (their own defaults
// are small).
const { spawnSync } = require('node:child_process');
const { ensureDisplay } = require('./lib/xvfb');
const sanitizer = require('./lib/sanitizer');
const cmakeJs = require('./lib/cmake-js');
const { root, cmakeJsOutput, linux, suites, testFilesIn } = require('../testkit/paths');

function parseArguments(argv) {
  const options = { buildDir: linux.buildDir, sanitize: false, churn: null, sequential: null, files: [] };
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--build-dir') options.buildDir = argv[++i];
    else if (argv[i] === '--sanitize') options.sanitize = true;
    else if (argv[i] === '--churn') options.churn = argv[++i];
    else if (argv[i] === '--sequential') options.sequential = argv[++i];
    else options.files.push(argv[i]);
  }
  return options;
}

function run(command, args, env = process.env) {
  const result = spawnSync(command, args, { cwd: root, stdio: 'inherit', env });
  if (result.error) throw result.error;
  return result.status ?? 1;
}

// The configuration a build uses: with debug information wherever a tool
// has to name our source lines.
const configOf = ({ sanitize, debugInfo }) => (sanitize || debugInfo ? 'RelWithDebInfo' : 'Release');

// Where a build puts the add-on and the test binaries.
const outputDirOf = (options) => cmakeJsOutput(options.buildDir, configOf(options));

function build(options) {
  const defines = { LUMERACK_TESTS: 'ON', LUMERACK_SANITIZE: options.sanitize ? 'ON' : 'OFF' };
  return cmakeJs.build({ buildDir: options.buildDir, config: configOf(options), defines });
}

function defaultTestFiles() {
  return [suites.tools, suites.double, suites.x11].flatMap(testFilesIn);
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  if (build(options) !== 0) process.exit(1);
  const display = await ensureDisplay();
  const outputDir = outputDirOf(options);
  let env = { ...process.env, DISPLAY: display.display, LUMERACK_TEST_BUILD: outputDir };
  if (options.churn !== null) env.LUMERACK_CHURN_PLAYERS = options.churn;
  if (options.sequential !== null) env.LUMERACK_SEQUENTIAL_PLAYERS = options.sequential;
  // Only the test processes run instrumented; Xvfb above does not.
  const reports = options.sanitize ? sanitizer.reportDirectory(outputDir) : null;
  if (reports) env = { ...env, ...sanitizer.environment(reports) };
  const files = options.files.length > 0 ? options.files : defaultTestFiles();
  // One file at a time: every file's host windows share the display, and a
  // window of another file laid over ours would spoil its pixel readback.
  let status = run(process.execPath, ['--expose-gc', '--test', '--test-concurrency=1', ...files], env);
  display.stop();
  // A report from any process (a test's own children too) fails the run,
  // whatever that process's exit status told its parent.
  if (reports && sanitizer.printReports(reports) > 0) status = status || 1;
  process.exit(status);
}

module.exports = { build, outputDirOf };

if (require.main === module) {
  main().catch((error) => {
    console.error(error.message);
    process.exit(1);
  });
}
