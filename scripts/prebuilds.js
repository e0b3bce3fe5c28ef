'use strict';
// npm run prebuilds (npm pack and npm publish run it first, as prepack):
// the add-on binaries the package carries, in node-gyp-build's layout.
//
//   prebuilds/linux-x64/lumerack_mpv.node   the Linux Release build, without test pieces
//   prebuilds/win32-x64/lumerack_mpv.node   the mingw-w64 cross-build (npm run build:win)
//
// Runs on Linux, with the Windows cross tools (scripts/install-win-deps.sh).
// The Linux build has a build folder of its own, so a test or sanitizer
// configuration of build/ never reaches the package; each binary is checked
// before it is copied. Prebuilds are build output: .gitignore keeps them out.
const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const buildWin = require('./build-win');

const root = path.resolve(__dirname, '..');
const prebuildsDir = path.join(root, 'prebuilds');
const linuxTarget = `linux-${process.arch}`;
const linuxBuildDir = path.join(root, 'build', `prebuild-${linuxTarget}`);
const ADDON = 'lumerack_mpv.node';

// What the Linux add-on may link: libmpv, XCB and the C and C++ runtimes.
// Anything more (a sanitizer runtime, libdl for the test pieces) would be a
// library the installing machine might lack.
const LINUX_NEEDED = ['libc.so.6', 'libmpv.so.2', 'libstdc++.so.6', 'libxcb.so.1'];
const NODE_API_ENTRY_POINTS = ['napi_register_module_v1', 'node_api_module_get_api_version_v1'];

function run(command, args) {
  const result = spawnSync(command, args, { cwd: root, stdio: 'inherit' });
  if (result.error) throw result.error;
  if (result.status !== 0) throw new Error(`${path.basename(command)} ${args.slice(0, 2).join(' ')} exited with ${result.status}`);
}

// configure, then build, as scripts/test.js does: cmake-js compile would
// keep an older cache's options.
function buildLinux() {
  const cmakeJs = path.join(root, 'node_modules', 'cmake-js', 'bin', 'cmake-js');
  const out = ['--out', path.relative(root, linuxBuildDir)];
  const options = ['LUMERACK_TESTS', 'LUMERACK_SANITIZE', 'LUMERACK_DEMO', 'LUMERACK_BENCH'].map((name) => `--CD${name}=OFF`);
  run(process.execPath, [cmakeJs, 'configure', ...out, ...options]);
  run(process.execPath, [cmakeJs, 'build', ...out]);
  return path.join(linuxBuildDir, 'Release', ADDON);
}

function readelf(args, file) {
  return execFileSync('readelf', [...args, '--wide', file], { encoding: 'utf8' });
}

// The libraries it links and the symbols it exports, as readelf lists them.
function checkLinuxBinary(file) {
  const needed = [...readelf(['-d'], file).matchAll(/\(NEEDED\)\s+Shared library: \[(.+)\]/g)].map((m) => m[1]).sort();
  if (needed.join() !== LINUX_NEEDED.join()) {
    throw new Error(`${path.relative(root, file)} links ${needed.join(', ')}; expected ${LINUX_NEEDED.join(', ')}`);
  }
  const exported = readelf(['--dyn-syms'], file)
    .split('\n')
    .map((line) => line.trim().split(/\s+/))
    .filter((cols) => cols.length >= 8 && cols[6] !== 'UND' && /^(FUNC|OBJECT|IFUNC|TLS)$/.test(cols[3]))
    .map((cols) => cols[7].split('@')[0])
    .sort();
  if (exported.join() !== NODE_API_ENTRY_POINTS.join()) {
    throw new Error(`${path.relative(root, file)} exports ${exported.join(', ')}; expected ${NODE_API_ENTRY_POINTS.join(', ')}`);
  }
  // The newest glibc and libstdc++ symbol versions it asks for decide the
  // oldest distribution it loads on.
  const versions = [...new Set(readelf(['-V'], file).match(/GLIBC(XX)?_[0-9.]+/g))];
  const newest = (prefix) => versions.filter((v) => v.startsWith(`${prefix}_`))
    .sort((a, b) => a.localeCompare(b, 'en', { numeric: true })).pop();
  console.log(`${path.relative(root, file)}: links ${needed.join(', ')}; needs ${newest('GLIBC')} and ${newest('GLIBCXX')}`);
}

function place(file, target) {
  const dir = path.join(prebuildsDir, target);
  fs.mkdirSync(dir, { recursive: true });
  fs.copyFileSync(file, path.join(dir, ADDON));
  return path.join(dir, ADDON);
}

function main() {
  if (process.platform !== 'linux') throw new Error('the prebuilds are made on Linux (the Windows one cross-compiled)');
  const linux = buildLinux();
  checkLinuxBinary(linux);
  // build() checks the Windows binary's exports and imports itself.
  const windows = path.join(buildWin.build({ tests: false }).outputDir, ADDON);

  // Only this run's binaries: none left over from an earlier one.
  fs.rmSync(prebuildsDir, { recursive: true, force: true });
  for (const placed of [place(linux, linuxTarget), place(windows, 'win32-x64')]) {
    console.log(`${path.relative(root, placed)} (${(fs.statSync(placed).size / 1024).toFixed(0)} KiB)`);
  }
}

if (require.main === module) {
  try {
    main();
  } catch (error) {
    console.error(error.message);
    process.exit(1);
  }
}
