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
const fs = require('node:fs');
const path = require('node:path');
const { testBinaries } = require('../../testkit/helper');
const { checkPlantingCases } = require('../support/planting');
const { settings } = require('../../testkit/paths');

const fixture = settings.packageFixture();
const project = fixture.windows.project;
const addonDir = path.join(project, 'node_modules', 'lumerack-mpv', 'prebuilds', 'win32-x64');
const HOST = path.basename(process.execPath);
// The last line of each load error: its section of the installed copy's
// troubleshooting page.
const readMore = (packageDir, anchor) => `See docs/troubleshooting.md#${anchor} in the lumerack-mpv package (${path.join(packageDir, 'docs', 'troubleshooting.md')}).`;
const INSTALLED = path.join(project, 'node_modules', 'lumerack-mpv');
const { supportEnv, runScript, caseFile } = require('../support/child');

// Requires the package as the project's own code would, makes a player and
// calls it, and reports what loaded from where and what the load did to the
// environment.
const REPORT = caseFile(__dirname, 'require-report');

let folders = 0;
function folder(name) {
  const dir = path.join(fixture.windows.scratch, 'wine', `${++folders}-${name}`);
  fs.mkdirSync(dir, { recursive: true });
  return dir;
}

// A folder with a copy of the host (in `under` inside it, if given), and the
// double beside it if asked.
function hostFolder(name, { withLibmpv, under = [] }) {
  const dir = path.join(folder(name), ...under);
  fs.mkdirSync(dir, { recursive: true });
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
  const env = { ...process.env, ...supportEnv };
  delete env.LUMERACK_MPV_LIBMPV_DIR;
  if (libmpvDir) env.LUMERACK_MPV_LIBMPV_DIR = libmpvDir;
  const result = runScript(path.join(hostDir, HOST), REPORT, { cwd: project, env, timeoutMs: 60_000 });
  assert.equal(result.status, 0, `child failed (${result.status}):\n${result.stdout}\n${result.stderr}`);
  return JSON.parse(result.stdout.split('\n').pop());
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

// The same cases as the build's (test/win32/planting.test.js), through the
// installed package: the planted DLL in the current folder is never loaded.
test('the installed package loads the app\'s libmpv-2.dll by its full path, never one in the current folder', () => {
  const packageFor = ({ libmpvBesideAddon }) => {
    if (!libmpvBesideAddon) return { root: path.join(project, 'node_modules', 'lumerack-mpv'), addonDir };
    // A copy of the installed package, with the DLL beside its add-on.
    const modules = path.join(folder('package-with-libmpv'), 'node_modules');
    const installedModules = path.join(project, 'node_modules');
    for (const name of ['lumerack-mpv', 'node-gyp-build']) {
      fs.cpSync(path.join(installedModules, name), path.join(modules, name), { recursive: true });
    }
    const copiedAddonDir = path.join(modules, 'lumerack-mpv', 'prebuilds', 'win32-x64');
    fs.copyFileSync(testBinaries().double, path.join(copiedAddonDir, 'libmpv-2.dll'));
    return { root: path.join(modules, 'lumerack-mpv'), addonDir: copiedAddonDir };
  };
  checkPlantingCases({ hostsDir: path.join(fixture.windows.scratch, 'wine', 'planting-hosts'), folder, packageFor });
});

// The error's advice where the companion package is not installed (npm
// skipped it: the project was installed on Linux).
const NOT_INSTALLED_LINE = 'Install @lumerack-mpv/libmpv-win32-x64, which carries libmpv-2.dll: npm installs it with lumerack-mpv on ' +
  'Windows x64 and skips it elsewhere; to install for Windows from another system (an app packaged on Linux or macOS): ' +
  'npm install --os=win32 --cpu=x64 lumerack-mpv';

test('with libmpv-2.dll nowhere, the error names it, the folders looked in, the companion package and how to install it, and where to put one of the app\'s own', () => {
  const hostDir = hostFolder('host-alone', { withLibmpv: false });
  const libmpvDir = libmpvFolder('empty', { withLibmpv: false });
  const report = runFrom(hostDir, { libmpvDir });
  assert.equal(report.error, [
    'lumerack-mpv: libmpv-2.dll was not found. The add-on needs libmpv\'s DLL for Windows x64 (mpv 0.35 or newer) and looked in:',
    `  ${libmpvDir} (LUMERACK_MPV_LIBMPV_DIR)`,
    `  ${hostDir} (the folder of ${HOST})`,
    `  ${addonDir} (the add-on's own folder)`,
    '  the package @lumerack-mpv/libmpv-win32-x64: not installed',
    '  and the folders on PATH given by a full path.',
    NOT_INSTALLED_LINE,
    'Or use a libmpv-2.dll of your own (from a libmpv build for Windows x64, such as the "mpv-dev-x86_64" archives of mpv\'s Windows builds) ' +
      `and put it beside ${HOST} (in ${hostDir}), or in a folder that LUMERACK_MPV_LIBMPV_DIR names.`,
    readMore(INSTALLED, 'libmpv-2dll-was-not-found'),
  ].join('\n'));
  // The add-on was never loaded, so there is no system error to carry.
  assert.equal(report.cause, undefined);
  assert.deepEqual(report.changed, ['PATH']);
});

test('run from an executable inside node_modules (electron . while developing), the error says to name a folder of the project\'s own', () => {
  const hostDir = hostFolder('development', { withLibmpv: false, under: ['node_modules', 'electron', 'dist'] });
  const report = runFrom(hostDir);
  assert.equal(report.error.split('\n').at(-2),
    'Or use a libmpv-2.dll of your own (from a libmpv build for Windows x64, such as the "mpv-dev-x86_64" archives of mpv\'s Windows builds) ' +
    `and put it in a folder of your project's own, named by LUMERACK_MPV_LIBMPV_DIR: ${HOST} is in ${hostDir}, inside node_modules, ` +
    'which the next install replaces. (A packaged app finds it beside its executable.)');
});

test('a libmpv-2.dll that is there but does not load keeps Windows\' own error, with its path', (t) => {
  const hostDir = hostFolder('host-with-broken-libmpv', { withLibmpv: false });
  fs.writeFileSync(path.join(hostDir, 'libmpv-2.dll'), 'not a DLL\n'.repeat(100));
  const report = runFrom(hostDir);
  assert.ok(report.error && !report.error.startsWith('lumerack-mpv'), `the original error: ${report.error}`);
  assert.ok(report.error.includes(path.join(hostDir, 'libmpv-2.dll')) && !report.error.includes('%1'), `the DLL's path: ${report.error}`);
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
      readMore(copy, 'no-add-on-binary-for-this-platform'),
    ].join('\n'));
    assert.match(error.cause.message, /^No native build was found for platform=win32 arch=x64 /);
    return true;
  });
});

// A packaged Electron app keeps the package in resources\app.asar. Electron
// loads an unpacked .node from app.asar.unpacked (a packed one from a
// temporary copy), so that is the folder Windows searches; and Electron's fs
// shows the files of the archive as if they were on disk, though Windows can
// load no DLL from it. node resolves the companion package inside the
// archive too; its DLL is loadable only from its copy in app.asar.unpacked.
// Here a folder named app.asar stands in for the archive as Electron's fs
// shows it: the loader must go by the path.
test('in a packaged app, the error names the add-on\'s and the companion\'s folders as Windows sees them, and a libmpv-2.dll inside app.asar never counts', () => {
  const { findLibmpv, missingLibmpvError, companionFolder } = require(path.join(project, 'node_modules', 'lumerack-mpv', 'lib', 'load_win32.js'));
  const ADDON_PATH = ['node_modules', 'lumerack-mpv', 'prebuilds', 'win32-x64'];
  const COMPANION_PATH = ['node_modules', '@lumerack-mpv', 'libmpv-win32-x64'];
  const unpackedLine = (resources) =>
    `  ${path.join(resources, 'app.asar.unpacked', ...ADDON_PATH)} (the add-on's own folder, unpacked from app.asar)`;
  const NOT_INSTALLED = '  the package @lumerack-mpv/libmpv-win32-x64: not installed';
  // companion: not installed (undefined), installed with its DLL ('with
  // dll'), or with its DLL in app.asar.unpacked only ('unpacked').
  // found: where the DLL that must be taken is; else the lines that name
  // the add-on's and the companion's folders.
  const cases = {
    'unpacked, no libmpv-2.dll anywhere': { app: 'app.asar', unpacked: true, dll: null, addonLine: unpackedLine, companionLine: () => NOT_INSTALLED },
    'left packed, no libmpv-2.dll anywhere': {
      app: 'app.asar', unpacked: false, dll: null,
      addonLine: (resources) => `  the folder of a temporary copy of the add-on: it was left packed in ${path.join(resources, 'app.asar')}, ` +
        'so Electron copied it out to load it. Unpack it (electron-builder: "asarUnpack": ["node_modules/lumerack-mpv/prebuilds/**"]; ' +
        'Electron Forge: packagerConfig.asar.unpack: "*.{node,dll}"), and it loads from app.asar.unpacked',
      companionLine: () => NOT_INSTALLED,
    },
    'unpacked, libmpv-2.dll packed beside the add-on in app.asar': { app: 'app.asar', unpacked: true, dll: 'addon', addonLine: unpackedLine, companionLine: () => NOT_INSTALLED },
    'unpacked, libmpv-2.dll in app.asar, in the folder LUMERACK_MPV_LIBMPV_DIR names': {
      app: 'app.asar', unpacked: true, dll: 'libmpvDir', libmpvDirIn: 'app.asar', addonLine: unpackedLine, companionLine: () => NOT_INSTALLED,
    },
    'unpacked, libmpv-2.dll beside the unpacked add-on': { app: 'app.asar', unpacked: true, dll: 'unpacked', found: 'unpacked' },
    'no archive, libmpv-2.dll beside the add-on': { app: 'app', unpacked: false, dll: 'addon', found: 'addon' },
    'no archive, no libmpv-2.dll anywhere': {
      app: 'app', unpacked: false, dll: null,
      addonLine: (resources) => `  ${path.join(resources, 'app', ...ADDON_PATH)} (the add-on's own folder)`, companionLine: () => NOT_INSTALLED,
    },
    'no archive, the companion\'s libmpv-2.dll only': { app: 'app', unpacked: false, dll: null, companion: 'with dll', found: 'companion' },
    'no archive, libmpv-2.dll beside the add-on and the companion\'s': { app: 'app', unpacked: false, dll: 'addon', companion: 'with dll', found: 'addon' },
    'libmpv-2.dll in LUMERACK_MPV_LIBMPV_DIR and the companion\'s': { app: 'app', unpacked: false, dll: 'libmpvDir', companion: 'with dll', found: 'libmpvDir' },
    'unpacked, the companion\'s libmpv-2.dll unpacked too': { app: 'app.asar', unpacked: true, dll: null, companion: 'unpacked', found: 'companionUnpacked' },
    'unpacked, the companion\'s libmpv-2.dll left packed in app.asar': {
      app: 'app.asar', unpacked: true, dll: null, companion: 'with dll', addonLine: unpackedLine,
      companionLine: (resources) => `  ${path.join(resources, 'app.asar', ...COMPANION_PATH)} (the package @lumerack-mpv/libmpv-win32-x64, ` +
        `left packed in ${path.join(resources, 'app.asar')}; inside an archive, where Windows cannot load a DLL from)`,
      advice: 'Unpack @lumerack-mpv/libmpv-win32-x64\'s libmpv-2.dll from the archive (electron-builder: "asarUnpack": ' +
        '["node_modules/@lumerack-mpv/libmpv-win32-x64/**"]; Electron Forge: packagerConfig.asar.unpack: "*.{node,dll}").',
    },
  };
  for (const [label, { app, unpacked, dll, libmpvDirIn, companion, found: expected, addonLine, companionLine, advice }] of Object.entries(cases)) {
    const resources = path.join(folder('packaged-app'), 'resources');
    const addonDir = path.join(resources, app, ...ADDON_PATH);
    const unpackedDir = path.join(resources, `${app}.unpacked`, ...ADDON_PATH);
    const companionDir = path.join(resources, app, ...COMPANION_PATH);
    const companionUnpackedDir = path.join(resources, `${app}.unpacked`, ...COMPANION_PATH);
    const libmpvDir = path.join(resources, libmpvDirIn ?? 'libmpv');
    const hostDir = path.join(resources, '..');
    for (const dir of [addonDir, libmpvDir, ...(unpacked ? [unpackedDir] : [])]) fs.mkdirSync(dir, { recursive: true });
    fs.writeFileSync(path.join(addonDir, 'lumerack_mpv.node'), 'the packed add-on');
    if (unpacked) fs.writeFileSync(path.join(unpackedDir, 'lumerack_mpv.node'), 'the unpacked add-on');
    if (companion) {
      fs.mkdirSync(companionDir, { recursive: true });
      fs.writeFileSync(path.join(companionDir, 'package.json'), JSON.stringify({ name: '@lumerack-mpv/libmpv-win32-x64', version: '0.1.0' }));
    }
    const dlls = { addon: addonDir, unpacked: unpackedDir, libmpvDir, companion: companionDir, companionUnpacked: companionUnpackedDir };
    if (dll) fs.copyFileSync(testBinaries().double, path.join(dlls[dll], 'libmpv-2.dll'));
    if (companion === 'with dll') fs.copyFileSync(testBinaries().double, path.join(companionDir, 'libmpv-2.dll'));
    if (companion === 'unpacked') {
      fs.mkdirSync(companionUnpackedDir, { recursive: true });
      fs.copyFileSync(testBinaries().double, path.join(companionUnpackedDir, 'libmpv-2.dll'));
    }

    const context = {
      folders: [{ dir: libmpvDir, why: 'LUMERACK_MPV_LIBMPV_DIR' }, { dir: hostDir, why: 'the folder of electron.exe' }],
      companion: companionFolder(path.join(resources, app, 'node_modules', 'lumerack-mpv')),
    };
    const addonFile = path.join(addonDir, 'lumerack_mpv.node');
    const found = findLibmpv(addonFile, context);
    if (expected) {
      assert.ok(same(found ?? '', path.join(dlls[expected], 'libmpv-2.dll')), `${label}: found ${found}`);
      continue;
    }
    assert.equal(found, null, `${label}: nothing Windows can load`);
    const lines = missingLibmpvError(addonFile, context).message.split('\n');
    const packed = libmpvDirIn ? '; inside an archive, where Windows cannot load a DLL from' : '';
    assert.deepEqual(lines.slice(1, -3), [
      `  ${libmpvDir} (LUMERACK_MPV_LIBMPV_DIR${packed})`,
      `  ${hostDir} (the folder of electron.exe)`,
      addonLine(resources),
      companionLine(resources),
      '  and the folders on PATH given by a full path.',
    ], label);
    assert.equal(lines.at(-3), advice ?? NOT_INSTALLED_LINE, label);
    assert.equal(lines.at(-1), readMore(path.join(project, 'node_modules', 'lumerack-mpv'), 'libmpv-2dll-was-not-found'), label);
  }
});
