'use strict';
// npm run build:win: cross-compiles the Windows x64 add-on with mingw-w64.
//
//   node scripts/build-win.js [--tests] [--demo] [--bench] [--config Release|Debug|RelWithDebInfo]
//
// Output: build/win32-x64/lumerack_mpv.node and its libmpv loader,
// build/win32-x64/loader/lumerack_mpv_loader.node; with --tests also the test
// helper add-on (test/test_helper.node) and the libmpv double
// (test/double/libmpv-2.dll) and a planted libmpv-2.dll that marks its
// loading (test/planted/libmpv-2.dll) under build/win32-x64/; with --demo the demo's
// host window add-on (demo/demo_host_window.node); with --bench the bench's
// add-on (bench/bench_native.node: its player of libmpv alone).
// CMake's own files stay in build/win32-x64-cmake.
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { root, win32: layout } = require('../testkit/paths');
const { nodeApiEntryPoints } = require('./lib/node-api-entry-points');

function parseArguments(argv) {
  const options = { tests: false, config: 'Release' };
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--tests') options.tests = true;
    else if (argv[i] === '--demo') options.demo = true;
    else if (argv[i] === '--bench') options.bench = true;
    else if (argv[i] === '--config') options.config = argv[++i];
    else throw new Error(`unknown argument ${argv[i]}`);
  }
  return options;
}

function run(command, args) {
  const result = spawnSync(command, args, { cwd: root, stdio: 'inherit' });
  if (result.error) throw result.error;
  if (result.status !== 0) throw new Error(`${command} ${args[0]} exited with ${result.status}`);
}

// The same include directories cmake-js would pass, plus node_api.def, which
// cmake-js hands over only when it runs on Windows itself.
function nodeApiVariables() {
  const headers = require('node-api-headers');
  const addonApiDir = path.dirname(require.resolve('node-addon-api/package.json'));
  return {
    CMAKE_JS_INC: [headers.include_dir, addonApiDir].join(';'),
    CMAKE_JS_NODELIB_DEF: headers.def_paths.node_api_def,
  };
}

function generatorArguments() {
  const ninja = spawnSync('ninja', ['--version'], { stdio: 'ignore' });
  return ninja.status === 0 ? ['-G', 'Ninja'] : [];
}

// Without demo (or bench), its setting stays as the build last had it.
function configure({ tests, demo, bench, config }) {
  // The generator is chosen on the first configure only: CMake refuses to
  // switch generators on an existing cache.
  const cache = path.join(layout.cmakeDir, 'CMakeCache.txt');
  const definitions = {
    CMAKE_TOOLCHAIN_FILE: layout.toolchain,
    CMAKE_BUILD_TYPE: config,
    CMAKE_LIBRARY_OUTPUT_DIRECTORY: layout.outputDir,
    LUMERACK_TESTS: tests ? 'ON' : 'OFF',
    ...(demo === undefined ? {} : { LUMERACK_DEMO: demo ? 'ON' : 'OFF' }),
    ...(bench === undefined ? {} : { LUMERACK_BENCH: bench ? 'ON' : 'OFF' }),
    ...nodeApiVariables(),
  };
  const args = ['-S', root, '-B', layout.cmakeDir, '--no-warn-unused-cli',
    ...(fs.existsSync(cache) ? [] : generatorArguments()),
    ...Object.entries(definitions).map(([name, value]) => `-D${name}=${value}`)];
  run('cmake', args);
}

const NODE_API_ENTRY_POINTS = nodeApiEntryPoints();

// The export names and the ordinarily imported DLLs of a PE file, as
// objdump -p lists them. (The delay imports made by dlltool do not show
// up in objdump's import list.)
function peTables(file) {
  const result = spawnSync('x86_64-w64-mingw32-objdump', ['-p', file], { encoding: 'utf8', maxBuffer: 64 << 20 });
  if (result.status !== 0) throw new Error(`objdump -p ${file} failed: ${result.stderr}`);
  const lines = result.stdout.split('\n');
  const imports = lines.map((line) => /^\s*DLL Name: (.+)$/.exec(line)).filter(Boolean).map((match) => match[1].trim());
  const start = lines.findIndex((line) => line.startsWith('[Ordinal/Name Pointer] Table'));
  const exports = [];
  for (let i = start + 1; start >= 0 && i < lines.length; i++) {
    const match = /^\s*\[\s*\d+\]\s+(\S+)\s*$/.exec(lines[i]);
    if (!match) break;
    exports.push(match[1]);
  }
  return { imports, exports: exports.sort() };
}

// A .node must export the two Node-API entry points and nothing else, and
// must not import node.exe at load time: that would tie it to a host of that
// name (see cmake/windows-addon.cmake).
// The libmpv loader must not import libmpv-2.dll either: loading it by its
// full path, before anything searches for it, is its job.
function checkAddonBinary(file, { libmpv = true } = {}) {
  const { imports, exports } = peTables(file);
  const name = path.relative(root, file);
  if (!libmpv && imports.some((dll) => dll.toLowerCase() === 'libmpv-2.dll')) {
    throw new Error(`${name} imports libmpv-2.dll; the libmpv loader must import Windows system DLLs only`);
  }
  if (exports.join() !== NODE_API_ENTRY_POINTS.join()) {
    throw new Error(`${name} exports ${exports.join(', ') || 'nothing'}; expected ${NODE_API_ENTRY_POINTS.join(', ')}`);
  }
  if (imports.some((dll) => dll.toLowerCase() === 'node.exe')) {
    throw new Error(`${name} imports node.exe at load time; Node-API must come through the delay-import library`);
  }
}

function build(options = {}) {
  const resolved = { tests: false, config: 'Release', ...options };
  configure(resolved);
  run('cmake', ['--build', layout.cmakeDir, '--parallel']);
  const expected = [layout.addon, layout.loader];
  if (resolved.tests) {
    expected.push(layout.helper, layout.double, layout.plantedDll);
  }
  if (resolved.demo) expected.push(layout.demoHost);
  if (resolved.bench) expected.push(layout.benchAddon);
  const missing = expected.filter((file) => !fs.existsSync(file));
  if (missing.length > 0) throw new Error(`the build made no ${missing.map((file) => path.relative(root, file)).join(', ')}`);
  expected.filter((file) => file.endsWith('.node')).forEach((file) => checkAddonBinary(file, { libmpv: file !== layout.loader }));
  return layout;
}

if (require.main === module) {
  try {
    build(parseArguments(process.argv.slice(2)));
  } catch (error) {
    console.error(error.message);
    process.exit(1);
  }
}

module.exports = { build, checkAddonBinary };
