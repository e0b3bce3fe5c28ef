'use strict';
// The installed package's Windows prebuild, under Wine, in a Windows
// node.exe under another name (as electron.exe hosts it), with the libmpv
// test double built as libmpv-2.dll standing in for libmpv. npm run
// test:package installed the package into a scratch project and describes it
// in the fixture file (LUMERACK_PACKAGE_FIXTURE).
//
// Each libmpv case is a process of its own, started from a copy of the host
// in a folder of the case's own and in the project's folder, which holds no
// DLL: where libmpv-2.dll sits is the point.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { testBinaries } = require('../support/x11');

const fixture = JSON.parse(fs.readFileSync(process.env.LUMERACK_PACKAGE_FIXTURE, 'utf8'));
const project = fixture.windows.project;
const addonDir = path.join(project, 'node_modules', 'lumerack-mpv', 'prebuilds', 'win32-x64');
const HOST = path.basename(process.execPath);
const SUPPORT = path.join(__dirname, '..', 'support');

// Requires the package as the project's own code would, makes a player and
// calls it, and reports what loaded from where and what the load did to the
// environment.
const REPORT = `
  const copy = () => Object.fromEntries(Object.entries(process.env));
  const before = copy();
  let report;
  try {
    const { MpvPlayer } = require('lumerack-mpv');
    const player = new MpvPlayer({ onEvent() {} });
    const win32 = require(process.env.SUPPORT + '/win32');
    report = {
      answers: [player.setProperty('pause', 'yes'), player.getProperty('pause')],
      addon: Object.keys(require.cache).filter((file) => file.endsWith('lumerack_mpv.node')),
      libmpv: win32.moduleFileName('libmpv-2.dll'),
    };
  } catch (error) {
    report = { error: error.message, cause: error.cause ? { code: error.cause.code, message: error.cause.message } : undefined };
  }
  const after = copy();
  const pathName = Object.keys(after).find((name) => name.toUpperCase() === 'PATH');
  report.changed = [...new Set([...Object.keys(before), ...Object.keys(after)])].filter((name) => before[name] !== after[name]);
  report.pathBefore = before[pathName];
  report.pathAfter = after[pathName];
  console.log(JSON.stringify(report));
  process.exit(0);
`;

let folders = 0;
function folder(name) {
  const dir = path.join(fixture.windows.scratch, 'wine', `${++folders}-${name}`);
  fs.mkdirSync(dir, { recursive: true });
  return dir;
}

// A folder with a copy of the host, and the double beside it if asked.
function hostFolder(name, { withLibmpv }) {
  const dir = folder(name);
  try {
    fs.linkSync(process.execPath, path.join(dir, HOST));
  } catch {
    fs.copyFileSync(process.execPath, path.join(dir, HOST));
  }
  if (withLibmpv) fs.copyFileSync(testBinaries().double, path.join(dir, 'libmpv-2.dll'));
  return dir;
}

function libmpvFolder(name, { withLibmpv }) {
  const dir = folder(name);
  if (withLibmpv) fs.copyFileSync(testBinaries().double, path.join(dir, 'libmpv-2.dll'));
  return dir;
}

function runFrom(hostDir, { libmpvDir } = {}) {
  const env = { ...process.env, SUPPORT };
  delete env.LUMERACK_MPV_LIBMPV_DIR;
  if (libmpvDir) env.LUMERACK_MPV_LIBMPV_DIR = libmpvDir;
  const result = spawnSync(path.join(hostDir, HOST), ['-e', REPORT], { cwd: project, env, encoding: 'utf8', timeout: 60_000 });
  assert.equal(result.status, 0, `child failed (${result.status}):\n${result.stdout}\n${result.stderr}`);
  return JSON.parse(result.stdout.trim().split('\n').pop());
}

const same = (a, b) => a.toLowerCase() === b.toLowerCase();

test('the installed prebuild loads with libmpv-2.dll beside the host executable, or in LUMERACK_MPV_LIBMPV_DIR, and nowhere else', () => {
  const cases = {
    'libmpv-2.dll beside the host executable only': () => {
      const hostDir = hostFolder('host-with-libmpv', { withLibmpv: true });
      return { report: runFrom(hostDir), libmpvFrom: hostDir, inFront: [hostDir] };
    },
    'libmpv-2.dll only in the folder LUMERACK_MPV_LIBMPV_DIR names': () => {
      const hostDir = hostFolder('host', { withLibmpv: false });
      const libmpvDir = libmpvFolder('libmpv', { withLibmpv: true });
      return { report: runFrom(hostDir, { libmpvDir }), libmpvFrom: libmpvDir, inFront: [libmpvDir, hostDir] };
    },
  };
  for (const [label, make] of Object.entries(cases)) {
    const { report, libmpvFrom, inFront } = make();
    assert.equal(report.error, undefined, `${label}: ${report.error}`);
    assert.deepEqual(report.answers, [0, 'yes'], `${label}: the player answers`);
    assert.deepEqual(report.addon.map((file) => file.toLowerCase()), [path.join(addonDir, 'lumerack_mpv.node').toLowerCase()], label);
    assert.ok(same(report.libmpv, path.join(libmpvFrom, 'libmpv-2.dll')), `${label}: libmpv-2.dll loaded from ${report.libmpv}`);
    assert.deepEqual(report.changed, ['PATH'], `${label}: nothing else in the environment changes`);
    assert.equal(report.pathAfter, [...inFront, report.pathBefore].join(';'), `${label}: the folders go in front of PATH`);
  }
});

test('with libmpv-2.dll nowhere, the error names it, the folders looked in, and where to get it and put it', () => {
  const hostDir = hostFolder('host-alone', { withLibmpv: false });
  const libmpvDir = libmpvFolder('empty', { withLibmpv: false });
  const report = runFrom(hostDir, { libmpvDir });
  assert.equal(report.error, [
    'lumerack-mpv: libmpv-2.dll was not found. The add-on needs libmpv\'s DLL for Windows x64 (mpv 0.35 or newer) and looked in:',
    `  ${libmpvDir} (LUMERACK_MPV_LIBMPV_DIR)`,
    `  ${hostDir} (the folder of ${HOST})`,
    `  ${addonDir} (the add-on's own folder)`,
    '  and the Windows system folders, the current folder and the folders on PATH.',
    'Get libmpv-2.dll from a libmpv build for Windows x64 (the "mpv-dev-x86_64" archives of mpv\'s Windows builds hold it) ' +
      `and put it beside ${HOST} (in ${hostDir}), or in a folder that LUMERACK_MPV_LIBMPV_DIR names.`,
  ].join('\n'));
  assert.equal(report.cause.code, 'ERR_DLOPEN_FAILED', 'the original error is the cause');
  assert.deepEqual(report.changed, ['PATH']);
});

test('a libmpv-2.dll that is there but does not load keeps Windows\' own error', (t) => {
  const hostDir = hostFolder('host-with-broken-libmpv', { withLibmpv: false });
  fs.writeFileSync(path.join(hostDir, 'libmpv-2.dll'), 'not a DLL\n'.repeat(100));
  const report = runFrom(hostDir);
  assert.ok(report.error && !report.error.startsWith('lumerack-mpv'), `the original error: ${report.error}`);
  assert.equal(report.cause, undefined);
  t.diagnostic(`Windows' own error: ${report.error}`);
});

test('a copy of the package with no Windows binary says that it is cross-compiled, and how', () => {
  // The installed package's JavaScript and node-gyp-build, without prebuilds.
  const modules = path.join(folder('no-binary'), 'node_modules');
  const copy = path.join(modules, 'lumerack-mpv');
  const installedModules = path.join(project, 'node_modules');
  fs.cpSync(path.join(installedModules, 'node-gyp-build'), path.join(modules, 'node-gyp-build'), { recursive: true });
  for (const part of ['package.json', 'lib']) fs.cpSync(path.join(installedModules, 'lumerack-mpv', part), path.join(copy, part), { recursive: true });
  fs.mkdirSync(path.join(copy, 'prebuilds', 'linux-x64'), { recursive: true });
  fs.writeFileSync(path.join(copy, 'prebuilds', 'linux-x64', 'lumerack_mpv.node'), 'a Linux add-on');

  assert.throws(() => require(copy), (error) => {
    assert.equal(error.message, [
      'lumerack-mpv has no add-on binary for win32-x64.',
      'Prebuilt binaries come for: linux-x64.',
      'The Windows add-on is cross-compiled on Linux with mingw-w64, for x64 only: ' +
        'in a clone of the repository, bash scripts/install-win-deps.sh, then npm run build:win.',
    ].join('\n'));
    assert.match(error.cause.message, /^No native build was found for platform=win32 arch=x64 /);
    return true;
  });
});
