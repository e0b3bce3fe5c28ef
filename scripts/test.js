'use strict';
// npm test: builds the add-on together with the libmpv test double and the
// test helper, then runs every test file under one X display (a private
// Xvfb unless DISPLAY names a live one).
//
//   node scripts/test.js [--build-dir DIR] [--sanitize] [test files...]
const { spawnSync } = require('node:child_process');
const path = require('node:path');
const fs = require('node:fs');
const { ensureDisplay } = require('./display');

const root = path.resolve(__dirname, '..');

function parseArguments(argv) {
  const options = { buildDir: 'build', sanitize: false, files: [] };
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--build-dir') options.buildDir = argv[++i];
    else if (argv[i] === '--sanitize') options.sanitize = true;
    else options.files.push(argv[i]);
  }
  return options;
}

function run(command, args, env = process.env) {
  const result = spawnSync(command, args, { cwd: root, stdio: 'inherit', env });
  if (result.error) throw result.error;
  return result.status ?? 1;
}

// configure, then build: cmake-js compile would keep an older cache's options.
function build({ buildDir, sanitize }) {
  const cmakeJs = path.join(root, 'node_modules', 'cmake-js', 'bin', 'cmake-js');
  const common = ['--out', buildDir];
  if (sanitize) common.push('--config', 'RelWithDebInfo');
  const configure = [cmakeJs, 'configure', ...common, '--CDLUMERACK_TESTS=ON', `--CDLUMERACK_SANITIZE=${sanitize ? 'ON' : 'OFF'}`];
  if (run(process.execPath, configure) !== 0) return 1;
  return run(process.execPath, [cmakeJs, 'build', ...common]);
}

function defaultTestFiles() {
  const dir = path.join(root, 'test');
  return fs.readdirSync(dir).filter((name) => name.endsWith('.test.js')).sort().map((name) => path.join('test', name));
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  if (build(options) !== 0) process.exit(1);
  const display = await ensureDisplay();
  const env = { ...process.env, DISPLAY: display.display, LUMERACK_TEST_BUILD: path.resolve(root, options.buildDir, options.sanitize ? 'RelWithDebInfo' : 'Release') };
  const files = options.files.length > 0 ? options.files : defaultTestFiles();
  // One file at a time: every file's host windows share the display, and a
  // window of another file laid over ours would spoil its pixel readback.
  const status = run(process.execPath, ['--expose-gc', '--test', '--test-concurrency=1', ...files], env);
  display.stop();
  process.exit(status);
}

main().catch((error) => {
  console.error(error.message);
  process.exit(1);
});
