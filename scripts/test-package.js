'use strict';
// npm run test:package: the package as its users get it.
//
//   node scripts/test-package.js [--keep]
//
// 1. Packs it: `npm pack`, whose prepack step makes both prebuilds; and,
//    where build/libmpv-win/ holds the real DLL, the companion package
//    @lumerack-mpv/libmpv-win32-x64 that carries it (npm run pack:libmpv-win).
// 2. Installs the tarball into a scratch project as an app would, with PATH
//    holding only node, npm and sh, and stand-ins for every compiler and
//    build tool that record any call; where the machine allows it (root),
//    with libmpv hidden as well (test/support/without-libmpv.js). With a
//    companion, the project names its tarball as an optional dependency of
//    its own, which meets lumerack-mpv's optional dependency on it in place
//    of the registry, and a second project installs the same tarballs for
//    Windows from here (npm install --os=win32 --cpu=x64, with an npm that
//    takes those flags: Debian's npm 9.2 ignores them).
// 3. Runs test/package/linux.test.js and markdown-links.test.js under Xvfb
//    and test/package/win32*.test.js in a Windows node.exe under Wine 10
//    against that project, and (as root) test/package/trixie.test.js in a
//    Debian 13 root of its own, which installs the tarball again there
//    with trixie's Node.js. They read what the install did from the fixture
//    file this script writes, with the Linux node binaries of other major
//    versions to import it with (scripts/lib/node-downloads.js) and clips
//    made here for the Windows side. With a companion, the Windows tests
//    play through a PulseAudio server of their own (testkit/pulse.js), as
//    test:win's real-libmpv run does.
//
// The scratch project lives in a temporary folder, away from this
// checkout's node_modules, so that nothing resolves from here by accident;
// --keep leaves it there (it is also kept when a test fails). The test
// pieces (the X11 and Win32 helpers, the libmpv double) come from the
// builds `npm test` and `npm run test:win` make, brought up to date here.
const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { ensureDisplay } = require('./lib/xvfb');
const buildWin = require('./build-win');
const wineEnv = require('./lib/wine-session');
const { linuxNodes, ensurePlatformNpm } = require('./lib/node-downloads');
const { ensureRoot } = require('./lib/debian-root');
const { runFailure } = require('./lib/test-summary');
const { PACKAGE_TRIXIE_ROOT } = require('./lib/trixie-root');
const testBuild = require('./test');
const { spawnWithoutLibmpv, unavailableReason } = require('../test/support/without-libmpv');
const { probe } = require('../testkit/playback');
const pulse = require('../testkit/pulse');
const soundMedia = require('../testkit/sound-media');
const { makeClips } = require('./lib/libmpv-win-dll');
const packCompanion = require('./pack-libmpv-win');
const { root, linux, win32, tools, libmpvWin, companion } = require('../testkit/paths');

// Everything a build could call. With PATH limited to these and the three
// tools, any of them that runs is recorded; none may.
const STAND_INS = [
  'cc', 'gcc', 'g++', 'c++', 'cpp', 'clang', 'clang++', 'ld', 'as', 'cl',
  'cmake', 'ctest', 'make', 'gmake', 'ninja', 'node-gyp', 'cmake-js', 'pkg-config', 'python', 'python3',
  'x86_64-linux-gnu-gcc', 'x86_64-linux-gnu-g++', 'x86_64-w64-mingw32-gcc-posix', 'x86_64-w64-mingw32-g++-posix',
];

function seconds(since) {
  return ((Date.now() - since) / 1000).toFixed(1);
}

// The environment of a fresh shell: none of the npm_* settings that `npm
// run` hands this script, which would reach the npm runs below.
function cleanEnvironment(extra = {}) {
  const env = Object.fromEntries(Object.entries(process.env).filter(([name]) => !/^npm_/i.test(name) && name !== 'INIT_CWD'));
  return { ...env, ...extra };
}

function which(name) {
  const dir = (process.env.PATH ?? '').split(path.delimiter).find((d) => d && fs.existsSync(path.join(d, name)));
  if (!dir) throw new Error(`${name} not found on PATH`);
  return fs.realpathSync(path.join(dir, name));
}

function pack(destination) {
  const result = spawnSync('npm', ['pack', '--pack-destination', destination], { cwd: root, stdio: 'inherit', env: cleanEnvironment() });
  if (result.status !== 0) throw new Error(`npm pack exited with ${result.status}`);
  const [tarball] = fs.readdirSync(destination).filter((name) => name.endsWith('.tgz'));
  return path.join(destination, tarball);
}

// bin-tools: node, npm and sh, the least an npm install needs. bin-stand-ins:
// a script per build tool that logs its name and arguments, then fails.
function binFolders(dir, log) {
  const tools = path.join(dir, 'bin-tools');
  const standIns = path.join(dir, 'bin-stand-ins');
  fs.mkdirSync(tools);
  fs.mkdirSync(standIns);
  fs.symlinkSync(process.execPath, path.join(tools, 'node'));
  fs.symlinkSync(which('npm'), path.join(tools, 'npm'));
  fs.symlinkSync('/bin/sh', path.join(tools, 'sh'));
  for (const name of STAND_INS) {
    fs.writeFileSync(path.join(standIns, name), `#!/bin/sh\necho "${name} $*" >> '${log}'\nexit 127\n`, { mode: 0o755 });
  }
  fs.writeFileSync(log, '');
  return { tools, path: [standIns, tools].join(path.delimiter) };
}

// A project that allows the package's install script, as an app using npm
// 11's allowScripts would: the script runs, and must choose the prebuild.
// With a companion tarball, the project names it as an optional dependency
// of its own (the registry has none yet): lumerack-mpv's optional
// dependency on it, at the same version, is then met by it, and npm leaves
// it out where the platform is not Windows x64, as it leaves out
// lumerack-mpv's.
function scratchProject(dir, tarball, companionTarball) {
  fs.mkdirSync(dir);
  fs.writeFileSync(path.join(dir, 'package.json'), JSON.stringify({
    name: 'scratch-app', version: '1.0.0', private: true, allowScripts: { [`file:${tarball}`]: true },
    ...(companionTarball ? { optionalDependencies: { [companion.name]: `file:${companionTarball}` } } : {}),
  }, null, 2));
  return dir;
}

// The companion's tarball ({ tarball }), {} where there is no real DLL to
// pack, or { error } where the build output may not be packed (no notices,
// say): the tests then run without it, and linux.test.js fails on the error.
function packCompanionIfBuilt(destination) {
  if (!fs.existsSync(libmpvWin.dll)) {
    console.log(`no companion package: ${libmpvWin.dll} is missing (npm run build:libmpv-win makes it)`);
    return {};
  }
  try {
    const packed = packCompanion.pack(destination);
    console.log(`packed ${path.basename(packed.tarball)}: ${(packed.size / 1024 / 1024).toFixed(1)} MiB, after ${(packed.ms / 1000).toFixed(1)} s`);
    return { tarball: packed.tarball };
  } catch (error) {
    console.error(error.message);
    return { error: error.message };
  }
}

// The same tarballs installed for Windows from this Linux machine, as an app
// is packaged for Windows elsewhere: npm takes the companion (Windows x64
// only) because it is told the target. lumerack-mpv's install step must
// build nothing (it goes by npm's --platform, not --os, so it names the
// linux-x64 prebuild; there is one for either).
function installForWindows(scratch, tarball, companionTarball, bins) {
  const project = scratchProject(path.join(scratch, 'project-win32'), tarball, companionTarball);
  const args = [ensurePlatformNpm(), 'install', '--os=win32', '--cpu=x64', tarball, '--prefer-offline', '--no-audit', '--no-fund', '--foreground-scripts'];
  const started = Date.now();
  const result = spawnSync(path.join(bins.tools, 'node'), args, { cwd: project, encoding: 'utf8', env: cleanEnvironment({ PATH: bins.path }) });
  console.log(`npm install --os=win32 --cpu=x64 of the tarballs: exit ${result.status} after ${seconds(started)} s`);
  process.stdout.write(result.stdout ?? '');
  process.stderr.write(result.stderr ?? '');
  return { project, status: result.status, stdout: result.stdout, stderr: result.stderr };
}

function installWithoutCompilers(scratch, tarball, companionTarball) {
  const log = path.join(scratch, 'stand-in-calls.log');
  const bins = binFolders(scratch, log);
  const project = scratchProject(path.join(scratch, 'project'), tarball, companionTarball);
  const npm = path.join(bins.tools, 'npm');
  const args = ['install', tarball, '--prefer-offline', '--no-audit', '--no-fund', '--foreground-scripts'];
  const options = { cwd: project, encoding: 'utf8', env: cleanEnvironment({ PATH: bins.path }) };
  const hidden = unavailableReason();
  const started = Date.now();
  const result = hidden === undefined ? spawnWithoutLibmpv(npm, args, options) : spawnSync(npm, args, options);
  console.log(`npm install of the tarball: exit ${result.status} after ${seconds(started)} s${hidden ? ` (libmpv not hidden: ${hidden})` : ', libmpv hidden'}`);
  process.stdout.write(result.stdout ?? '');
  process.stderr.write(result.stderr ?? '');
  return {
    project,
    bins,
    standInLog: log,
    install: { status: result.status, stdout: result.stdout, stderr: result.stderr, libmpvHidden: hidden === undefined ? true : hidden },
  };
}

function runLinuxTests(fixtureFile, display) {
  const env = cleanEnvironment({
    DISPLAY: display,
    LUMERACK_TEST_BUILD: linux.outputDir,
    LUMERACK_PACKAGE_FIXTURE: fixtureFile,
  });
  return spawnSync(process.execPath, ['--expose-gc', '--test', 'test/package/linux.test.js', 'test/package/markdown-links.test.js'], { cwd: root, stdio: 'inherit', env }).status ?? 1;
}

// Clips for the Windows side, which has no ffmpeg: h264 in mp4, a moving
// test pattern; and a film's sound track for the companion to play (AC-3
// 5.1 beside H.264: the track that needs both of its audio fallbacks).
const SOUND_ROW = 'H.264 and AC-3 5.1';
function makeWindowsClips(scratch) {
  const clip = path.join(scratch, 'clip.mp4');
  execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', 'testsrc2=s=320x240:r=25:d=4',
    '-c:v', 'libx264', '-pix_fmt', 'yuv420p', clip]);
  const { width, height } = probe(clip);
  const { file } = soundMedia.CASES[SOUND_ROW];
  makeClips(scratch, soundMedia.CLIPS.filter((made) => made.name === file));
  return {
    clip: wineEnv.toWindowsPath(clip),
    clipSize: [width, height],
    sound: { row: SOUND_ROW, clip: wineEnv.toWindowsPath(path.join(scratch, file)) },
  };
}

// Debian 13 as its users have it: the root (made or unpacked first) entered
// like the Wine root, with this checkout, the scratch folder and npm's cache
// (the install here filled it, so npm there installs offline) at their own
// paths, and nothing of this machine's environment.
function runTrixieTests(fixtureFile, scratch) {
  if (process.getuid() !== 0) {
    console.log('the Debian 13 case needs root (mount namespaces and chroot): not run');
    return 0;
  }
  const { root: tree } = ensureRoot(PACKAGE_TRIXIE_ROOT);
  const npmCache = execFileSync('npm', ['config', 'get', 'cache'], { encoding: 'utf8', env: cleanEnvironment() }).trim();
  const env = ['PATH=/usr/bin:/bin', 'HOME=/root', 'LANG=C.UTF-8', `npm_config_cache=${npmCache}`,
    `LUMERACK_PACKAGE_FIXTURE=${fixtureFile}`, `LUMERACK_TEST_BUILD=${linux.outputDir}`];
  // A PID namespace too: the test's Xvfb ends with it.
  const result = spawnSync('unshare', ['--mount', '--pid', '--fork', '--kill-child', '--propagation', 'private', '--',
    'sh', tools.enterRoot, '--tmp', tree, root, scratch, npmCache, '--',
    '/usr/bin/env', '-i', `--chdir=${root}`, ...env, 'node', '--expose-gc', '--test', 'test/package/trixie.test.js'],
  // Killed, unshare takes the namespace's processes along (--kill-child).
  { stdio: 'inherit', timeout: 5 * 60_000, killSignal: 'SIGKILL' });
  return result.status ?? 1;
}

async function runWindowsTests(fixtureFile, display, scratch, { withSound }) {
  const host = wineEnv.ensureRenamedHost(wineEnv.ensureNodeExe());
  const files = ['test\\package\\win32.test.js', 'test\\package\\win32-real-libmpv.test.js', 'test\\package\\win32-companion.test.js'];
  const sound = withSound ? await pulse.startForWindows() : null;
  let ran;
  try {
    // One file at a time: the companion's case reads the screen over its host
    // window, which another file's window playing at the same time would cover.
    ran = await wineEnv.runWindowsProgram(host, ['--expose-gc', '--test', '--test-concurrency=1', '--test-reporter=tap', ...files], {
      display,
      binds: [scratch, ...(sound ? [sound.dir] : [])],
      env: {
        LUMERACK_TEST_BUILD: wineEnv.toWindowsPath(win32.outputDir),
        LUMERACK_PACKAGE_FIXTURE: wineEnv.toWindowsPath(fixtureFile),
        ...(sound ? sound.env : {}),
      },
      label: 'node-test-package',
    });
  } finally {
    if (sound) await sound.stop();
  }
  const { status, stdout } = ran;
  // Under Wine a status of 0 is not proof (scripts/lib/test-summary.js).
  const failure = runFailure(status, stdout);
  if (failure !== null) console.log(`the Windows package tests failed: ${failure}`);
  return failure === null ? 0 : 1;
}

async function main() {
  const keep = process.argv.includes('--keep');
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'lumerack-package-'));
  const started = Date.now();

  const tarball = pack(scratch);
  console.log(`packed ${path.basename(tarball)}: ${(fs.statSync(tarball).size / 1024).toFixed(0)} KiB, after ${seconds(started)} s`);
  // After the pack: the prebuilds step leaves the Windows build without its
  // test pieces configured, and test:win expects them.
  if (testBuild.build({ buildDir: linux.buildDir, sanitize: false }) !== 0) throw new Error('the Linux test build failed');
  buildWin.build({ tests: true });

  const { tarball: companionTarball, error: companionError } = packCompanionIfBuilt(path.join(scratch, 'companion'));
  const fixture = { tarball, companionTarball, companionError, scratch, nodes: linuxNodes(), ...installWithoutCompilers(scratch, tarball, companionTarball) };
  if (companionTarball) fixture.win32Install = installForWindows(scratch, tarball, companionTarball, fixture.bins);
  fixture.windows = {
    project: wineEnv.toWindowsPath(fixture.project),
    ...(fixture.win32Install ? { win32Project: wineEnv.toWindowsPath(fixture.win32Install.project) } : {}),
    scratch: wineEnv.toWindowsPath(scratch),
    ...makeWindowsClips(scratch),
  };
  const fixtureFile = path.join(scratch, 'fixture.json');
  fs.writeFileSync(fixtureFile, JSON.stringify(fixture, null, 2));

  const display = await ensureDisplay();
  let status;
  try {
    const linux = runLinuxTests(fixtureFile, display.display);
    const trixie = runTrixieTests(fixtureFile, scratch);
    const windows = await runWindowsTests(fixtureFile, display.display, scratch, { withSound: Boolean(fixture.win32Install) });
    console.log(`package tests: Linux exit ${linux}, Debian 13 exit ${trixie}, Windows exit ${windows}, ${seconds(started)} s in all`);
    status = linux || trixie || windows;
  } finally {
    display.stop();
  }
  if (keep || status !== 0) console.log(`scratch project kept in ${scratch}`);
  else fs.rmSync(scratch, { recursive: true, force: true });
  return status;
}

main().then(
  (status) => process.exit(status),
  (error) => {
    console.error(error.message);
    process.exit(1);
  },
);
