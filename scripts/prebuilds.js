'use strict';
// npm run prebuilds (npm pack and npm publish run it first, as prepack):
// the add-on binaries the package carries, in node-gyp-build's layout.
//
//   prebuilds/linux-x64/lumerack_mpv.glibc.node   the Linux Release build, without test pieces
//   prebuilds/win32-x64/lumerack_mpv.node         the mingw-w64 cross-build (npm run build:win)
//   prebuilds/win32-x64/loader/lumerack_mpv_loader.node
//                                                 its libmpv loader, in a folder of its own: node-gyp-build
//                                                 would take a second .node beside the add-on for the add-on
//
// The Linux file carries node-gyp-build's libc tag: it is built against
// glibc, and node-gyp-build passes over a glibc-tagged file on musl
// (Alpine), where the install step then builds from source instead.
//
// Runs on Linux, with the Windows cross tools (scripts/install-win-deps.sh).
// The Linux build has a build folder of its own, so a test or sanitizer
// configuration of build/ never reaches the package. Each binary is checked,
// then copied without its symbol table and debug sections (the build's own
// file keeps them, for a debugger), and the copy is checked again.
// Prebuilds are build output: .gitignore keeps them out.
const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const buildWin = require('./build-win');
const cmakeJs = require('./lib/cmake-js');
const { root, linux: linuxBuild, ADDON } = require('../testkit/paths');
const { nodeApiEntryPoints } = require('./lib/node-api-entry-points');

const prebuildsDir = path.join(root, 'prebuilds');
const linuxTarget = `linux-${process.arch}`;
// The names the prebuilds have in prebuilds/<target>/, and the Windows
// libmpv loader's in prebuilds/win32-x64/.
const PREBUILT = { linux: 'lumerack_mpv.glibc.node', win32: ADDON };
const WINDOWS_LOADER = path.join('loader', 'lumerack_mpv_loader.node');

// What the Linux add-on may link: libmpv, XCB and the C and C++ runtimes.
// Anything more (a sanitizer runtime, libdl for the test pieces) would be a
// library the installing machine might lack.
const LINUX_NEEDED = ['libc.so.6', 'libmpv.so.2', 'libstdc++.so.6', 'libxcb.so.1'];
const NODE_API_ENTRY_POINTS = nodeApiEntryPoints();

// The newest symbol versions of glibc and libstdc++ the Linux prebuild may
// ask for: those of Debian 12 (glibc 2.36, GCC 12's libstdc++). The add-on
// is of no use without libmpv.so.2, and the oldest distributions that ship
// it (Debian 12, Ubuntu 23.04, Fedora 37) have these or newer; a build on a
// newer machine that picks up a newer version fails here instead of on
// their machines. The README states the same floor.
const LINUX_FLOOR = { GLIBC: '2.36', GLIBCXX: '3.4.30', CXXABI: '1.3.13' };

function run(command, args) {
  const result = spawnSync(command, args, { cwd: root, stdio: 'inherit' });
  if (result.error) throw result.error;
  if (result.status !== 0) throw new Error(`${path.basename(command)} ${args.slice(0, 2).join(' ')} exited with ${result.status}`);
}

// Every option that adds to the add-on or builds more beside it, off.
function buildLinux() {
  const off = ['LUMERACK_TESTS', 'LUMERACK_SANITIZE', 'LUMERACK_DEMO', 'LUMERACK_BENCH', 'LUMERACK_REPRO'];
  const defines = Object.fromEntries(off.map((name) => [name, 'OFF']));
  const status = cmakeJs.build({ buildDir: linuxBuild.prebuildDir, defines });
  if (status !== 0) throw new Error(`the Linux build exited with ${status}`);
  return linuxBuild.prebuildAddon;
}

function readelf(args, file) {
  return execFileSync('readelf', [...args, '--wide', file], { encoding: 'utf8' });
}

// 2.2.5 against 2.14, number by number.
function compareVersions(a, b) {
  const [x, y] = [a, b].map((version) => version.split('.').map(Number));
  for (let i = 0; i < Math.max(x.length, y.length); i++) {
    const difference = (x[i] ?? 0) - (y[i] ?? 0);
    if (difference !== 0) return difference;
  }
  return 0;
}

// The symbol versions a binary asks for (readelf -V's version needs), and
// those of them the floor does not allow: newer than it, or of a kind it
// does not name (GLIBC_PRIVATE, say).
function symbolVersions(file, floor = LINUX_FLOOR) {
  const needs = readelf(['-V'], file).split(/^Version needs section/m)[1] ?? '';
  const needed = [...new Set([...needs.matchAll(/Name: (\S+)/g)].map((m) => m[1]))];
  const beyond = needed.filter((name) => {
    const match = /^([A-Z]+)_([0-9.]+)$/.exec(name);
    return !match || !(match[1] in floor) || compareVersions(match[2], floor[match[1]]) > 0;
  });
  return { needed, beyond };
}

// The newest version of each kind in a list of needed versions.
function newestOfEach(needed) {
  const newest = {};
  for (const name of needed) {
    const [kind, version] = name.split('_');
    if (!newest[kind] || compareVersions(version, newest[kind]) > 0) newest[kind] = version;
  }
  return Object.entries(newest).map(([kind, version]) => `${kind}_${version}`).sort();
}

function checkLinuxBinary(file) {
  const name = path.relative(root, file);
  const needed = [...readelf(['-d'], file).matchAll(/\(NEEDED\)\s+Shared library: \[(.+)\]/g)].map((m) => m[1]).sort();
  if (needed.join() !== LINUX_NEEDED.join()) {
    throw new Error(`${name} links ${needed.join(', ')}; expected ${LINUX_NEEDED.join(', ')}`);
  }
  const exported = readelf(['--dyn-syms'], file)
    .split('\n')
    .map((line) => line.trim().split(/\s+/))
    .filter((cols) => cols.length >= 8 && cols[6] !== 'UND' && /^(FUNC|OBJECT|IFUNC|TLS)$/.test(cols[3]))
    .map((cols) => cols[7].split('@')[0])
    .sort();
  if (exported.join() !== NODE_API_ENTRY_POINTS.join()) {
    throw new Error(`${name} exports ${exported.join(', ')}; expected ${NODE_API_ENTRY_POINTS.join(', ')}`);
  }
  // The symbol versions decide the oldest distribution it loads on.
  const versions = symbolVersions(file);
  if (versions.beyond.length > 0) {
    const floor = Object.entries(LINUX_FLOOR).map(([kind, version]) => `${kind}_${version}`).join(', ');
    throw new Error(`${name} needs ${versions.beyond.join(', ')}, newer than the floor the README states (${floor})`);
  }
  console.log(`${name}: links ${needed.join(', ')}; needs ${newestOfEach(versions.needed).join(', ')}`);
}

const STRIP = { linux: 'strip', win32: 'x86_64-w64-mingw32-strip' };

// Copies a binary into prebuilds/<target>/ without its symbol table and
// debug sections (--strip-unneeded keeps what the dynamic linker uses).
function place(file, platform, target, name = PREBUILT[platform]) {
  const placed = path.join(prebuildsDir, target, name);
  fs.mkdirSync(path.dirname(placed), { recursive: true });
  run(STRIP[platform], ['--strip-unneeded', '-o', placed, file]);
  return placed;
}

const kib = (file) => `${(fs.statSync(file).size / 1024).toFixed(0)} KiB`;

function main() {
  if (process.platform !== 'linux') throw new Error('the prebuilds are made on Linux (the Windows one cross-compiled)');
  const linux = buildLinux();
  checkLinuxBinary(linux);
  // build() checks the Windows binary's exports and imports itself.
  const windowsLayout = buildWin.build({ tests: false });
  const windows = windowsLayout.addon;

  // Only this run's binaries: none left over from an earlier one.
  fs.rmSync(prebuildsDir, { recursive: true, force: true });
  const placedLinux = place(linux, 'linux', linuxTarget);
  checkLinuxBinary(placedLinux);
  const placedWindows = place(windows, 'win32', 'win32-x64');
  buildWin.checkAddonBinary(placedWindows);
  const placedLoader = place(windowsLayout.loader, 'win32', 'win32-x64', WINDOWS_LOADER);
  buildWin.checkAddonBinary(placedLoader, { libmpv: false });
  for (const [built, placed] of [[linux, placedLinux], [windows, placedWindows], [windowsLayout.loader, placedLoader]]) {
    console.log(`${path.relative(root, placed)} (${kib(placed)}; ${kib(built)} before stripping)`);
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

module.exports = { LINUX_FLOOR, symbolVersions, PREBUILT };
