'use strict';
// Where things are on the development side (the scripts, the test kit, the
// tests, the demo and the bench), and the LUMERACK_* settings it reads:
// each folder is worked out here, and each setting read here, once. Three
// variables are not settings but private hand-offs, read where they are
// set: LUMERACK_TEST_PRELOAD and LUMERACK_TEST_MESSAGE_LOOP, from
// test/support/libmpv-win32.js to the case processes it starts, and
// LUMERACK_LIBMPV_BUILD_ROOT, from scripts/libmpv-win/build.sh to itself
// inside its build root. docs/testing.md's "Environment variables" table lists
// them all, with the two that the shipped package reads itself (lib/ and
// install/ never require this module: an installed copy has no testkit/).
//
// It loads in a Windows node.exe under Wine too (the test kit requires it),
// so it computes nothing at load time that only Linux can: the cache root
// is a function.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

// The checkout.
const root = path.resolve(__dirname, '..');
const build = path.join(root, 'build');
const ADDON = 'lumerack_mpv.node';

// A cmake-js build: `buildDir` is its folder under the checkout (build,
// build/asan, build/valgrind, build/bench), `config` its configuration,
// whose folder holds the add-on and, with LUMERACK_TESTS=ON, test/.
const cmakeJsOutput = (buildDir, config = 'Release') => path.resolve(root, buildDir, config);

// What a build's output folder holds besides the add-on: with
// LUMERACK_TESTS=ON the test pieces in test/ (testkit/native/CMakeLists.txt),
// with LUMERACK_BENCH=ON the bench's add-on in bench/.
function piecesOf(outputDir, platform = process.platform) {
  const testDir = path.join(outputDir, 'test');
  return {
    addon: path.join(outputDir, ADDON),
    helper: path.join(testDir, 'test_helper.node'),
    double: path.join(testDir, 'double', platform === 'win32' ? 'libmpv-2.dll' : 'libmpv.so.2'),
    // Windows only: a libmpv-2.dll that marks its loading, and a stand-in
    // for an embedder's libnode.dll.
    plantedDll: path.join(testDir, 'planted', 'libmpv-2.dll'),
    fakeLibnode: path.join(testDir, 'fake-libnode', 'libnode.dll'),
    benchAddon: path.join(outputDir, 'bench', 'bench_native.node'),
  };
}

// The Linux build that `npm test`, `npm run build` and `npm run demo` make,
// and the package's Linux prebuild, in a build folder of its own (the
// folders of cmake-js builds are relative, as its --out takes them).
const PREBUILD_DIR = path.join('build', `prebuild-linux-${process.arch}`);
const linux = {
  buildDir: 'build',
  valgrindBuildDir: path.join('build', 'valgrind'),
  outputDir: cmakeJsOutput('build'),
  addon: path.join(cmakeJsOutput('build'), ADDON),
  demoHost: path.join(cmakeJsOutput('build'), 'demo', 'demo_host_window'),
  prebuildDir: PREBUILD_DIR,
  prebuildAddon: path.join(cmakeJsOutput(PREBUILD_DIR), ADDON),
};

// The mingw-w64 cross-build (scripts/build-win.js). node-gyp-build never
// looks here: the test kit loads it by its path (testkit/addon.js).
const win32OutputDir = path.join(build, 'win32-x64');
const win32 = {
  cmakeDir: path.join(build, 'win32-x64-cmake'),
  outputDir: win32OutputDir,
  ...piecesOf(win32OutputDir, 'win32'),
  loader: path.join(win32OutputDir, 'loader', 'lumerack_mpv_loader.node'),
  demoHost: path.join(win32OutputDir, 'demo', 'demo_host_window.node'),
  toolchain: path.join(root, 'cmake', 'mingw-w64-x86_64.cmake'),
};

// The real Windows libmpv (npm run build:libmpv-win) and the clips its test
// cases play (made with ffmpeg on the Linux side).
const libmpvWin = {
  dllDir: path.join(build, 'libmpv-win'),
  dll: path.join(build, 'libmpv-win', 'libmpv-2.dll'),
  mediaDir: path.join(build, 'win-media'),
};

// The companion package that carries that DLL to users: its committed
// folder (no DLL in it), the staging copy that npm run pack:libmpv-win puts
// the build output in, and the folder its tarball is packed into.
const companion = {
  name: '@lumerack-mpv/libmpv-win32-x64',
  dir: path.join(root, 'packages', 'libmpv-win32-x64'),
  stagingDir: path.join(build, 'packages', 'staging', 'libmpv-win32-x64'),
  packDir: path.join(build, 'packages'),
  licensesDir: path.join(build, 'libmpv-win', 'licenses'),
  versions: path.join(build, 'libmpv-win', 'versions.txt'),
};

const demo = {
  screenshot: path.join(build, 'demo', 'screenshot.png'),
  screenshotWin: path.join(build, 'demo', 'screenshot-win.png'),
};

const bench = {
  buildDir: path.join('build', 'bench'),
  outputDir: cmakeJsOutput(path.join('build', 'bench')),
  winMediaDir: path.join(build, 'bench-win-media'),
};

// The reproductions of libX11's input-method race (repro/xim-race/, built
// with LUMERACK_REPRO=ON): their build folder and where the programs land.
const repro = {
  buildDir: path.join('build', 'repro'),
  binDir: path.join(cmakeJsOutput(path.join('build', 'repro')), 'repro'),
};

// The folders of test/, by what backs them (docs/ARCHITECTURE.md's tree): npm test
// runs the tools' tests, the libmpv double's and the real libmpv's on X11;
// npm run test:win the double's, the Win32 ones and the real Windows
// libmpv's.
const suites = Object.freeze({
  tools: 'test/tools',
  double: 'test/double',
  x11: 'test/x11',
  win32: 'test/win32',
  win32Real: 'test/win32-real',
});

// The test files of one folder of test/, sorted, relative to the checkout.
function testFilesIn(dir) {
  const full = path.join(root, dir);
  if (!fs.existsSync(full)) return [];
  return fs.readdirSync(full).filter((name) => name.endsWith('.test.js')).sort().map((name) => `${dir}/${name}`);
}

// The project's own tools and the folders that child processes are handed
// (process.env.TESTKIT, process.env.SUPPORT: test/support/child.js).
const tools = {
  cmakeJs: path.join(root, 'node_modules', 'cmake-js', 'bin', 'cmake-js'),
  // Enters a Debian root of the project's own (the Wine root, the build root, the CI root).
  enterRoot: path.join(root, 'scripts', 'enter-root.sh'),
  testkit: path.join(root, 'testkit'),
  support: path.join(root, 'test', 'support'),
  // The Node-API entry points every .node exports (node-api-entry-points.js).
  exportsMap: path.join(root, 'native', 'exports.map'),
};

// ---- The LUMERACK_* variables ----

// LUMERACK_TEST_BUILD: the output folder of the build under test (the
// scripts that build set it: a sanitizer build, the bench's, the Windows
// one as a Windows path). Without it, the platform's own development build.
function testBuild() {
  if (process.env.LUMERACK_TEST_BUILD) return process.env.LUMERACK_TEST_BUILD;
  return process.platform === 'win32' ? win32.outputDir : linux.outputDir;
}

// LUMERACK_MPV_CACHE: the cache outside the checkout (Debian roots, the
// Windows libmpv's build, node binaries); by default ~/.cache/lumerack-mpv.
// Two shell scripts keep this same default themselves, as
// ${LUMERACK_MPV_CACHE:-$HOME/.cache/lumerack-mpv}: .ci/run, which runs
// before the machine has node, and scripts/libmpv-win/build.sh, whose
// every byte is part of the key of the DLL it caches (any edit there builds
// the DLL again).
const cacheRoot = () => process.env.LUMERACK_MPV_CACHE ?? path.join(os.homedir(), '.cache', 'lumerack-mpv');

// LUMERACK_WINEPREFIX, LUMERACK_WINE_NODE_DIR: the Wine prefix and the
// Windows node.exe moved out of build/, for when build/ is wiped often (as
// cmake-js clean does). The logs of the Windows programs stay in build/.
function wine() {
  return {
    prefix: path.resolve(process.env.LUMERACK_WINEPREFIX ?? path.join(build, 'wine10-prefix')),
    nodeDir: path.resolve(process.env.LUMERACK_WINE_NODE_DIR ?? path.join(build, 'wine-node')),
    logDir: path.join(build, 'wine-logs'),
  };
}

const settings = {
  // LUMERACK_SKIP_WITHOUT_DISPLAY: tests that need an X display skip
  // instead of failing when none answers.
  skipWithoutDisplay: () => Boolean(process.env.LUMERACK_SKIP_WITHOUT_DISPLAY),
  // LUMERACK_UNDER_VALGRIND: set by npm run test:valgrind; tests make fewer
  // and smaller things under its slowdown.
  underValgrind: () => Boolean(process.env.LUMERACK_UNDER_VALGRIND),
  // LUMERACK_CHURN_PLAYERS: how many players the churn tests make and
  // destroy (npm run test:churn: 1,000); each test has its own default.
  churnPlayers: (fallback) => Number(process.env.LUMERACK_CHURN_PLAYERS || fallback),
  // LUMERACK_SEQUENTIAL_PLAYERS: how many players the churn tests that
  // make them one after another make (npm run test:churn: 300 on Linux);
  // each test has its own default.
  sequentialPlayers: (fallback) => Number(process.env.LUMERACK_SEQUENTIAL_PLAYERS || fallback),
  // LUMERACK_STRESS_RUNS, LUMERACK_STRESS_JOBS: how many processes each
  // case of the stress test starts (each case has its own default), and how
  // many at once.
  stressRuns: (fallback) => Number(process.env.LUMERACK_STRESS_RUNS || fallback),
  stressJobs: () => Number(process.env.LUMERACK_STRESS_JOBS || 4),
  // LUMERACK_TEST_MEDIA: the folder of the clips the real-libmpv cases play
  // under Wine (a Windows path; scripts/lib/libmpv-win-dll.js sets it).
  testMedia: () => process.env.LUMERACK_TEST_MEDIA ?? '',
  // LUMERACK_TEST_PULSE_RECORDER: where a Windows case asks for recordings
  // of the tests' PulseAudio sink (testkit/pulse.js; npm run test:win sets it).
  pulseRecorder: () => process.env.LUMERACK_TEST_PULSE_RECORDER ?? '',
  // LUMERACK_PACKAGE_FIXTURE: the file in which npm run test:package
  // describes what its install did, for the tests of test/package/.
  packageFixture: () => JSON.parse(fs.readFileSync(process.env.LUMERACK_PACKAGE_FIXTURE, 'utf8')),
};

module.exports = {
  root, ADDON, cmakeJsOutput, piecesOf, linux, win32, libmpvWin, companion, demo, bench, repro, suites, testFilesIn, tools,
  testBuild, cacheRoot, wine, settings,
};

