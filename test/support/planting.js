'use strict';
// Windows only: which libmpv-2.dll require('lumerack-mpv') loads when the
// process's current folder holds another one, a planted DLL of the tests'
// own (testkit/native/planted_libmpv_win32.c) whose DllMain appends a line to
// planted-loaded.txt beside itself. The app's own libmpv-2.dll is the libmpv
// test double. Shared by the tests of the build (test/win32/) and of the
// installed package (test/package/win32.test.js), which give the package.
//
// Each case is a process of its own, started from a copy of the host in a
// folder of the case's own: a process loads libmpv-2.dll once, and which
// one is the point.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { testBinaries } = require('../../testkit/helper');
const { buildDirectory } = require('../../testkit/addon');
const { piecesOf } = require('../../testkit/paths');

const HOST = path.basename(process.execPath);
const { supportEnv, runScript } = require('./child');
const MARKER = 'planted-loaded.txt';

const plantedDll = (buildDir = buildDirectory()) => piecesOf(buildDir).plantedDll;

// Requires the package (from a worker first, when asked), makes a player and
// calls it, and reports which libmpv-2.dll the process holds and what the
// load did to the current folder and the environment.
const REPORT = path.join(__dirname, 'cases', 'planting-report.js');

// A copy of the host in hostsDir/name, made once and kept: Wine will not
// remove a file of the running host's (a hard link to it) while it runs.
// The libmpv-2.dll beside it is the case's: put there, or taken away.
function hostFolder(hostsDir, name, { withLibmpv, buildDir }) {
  const dir = path.join(hostsDir, name);
  fs.mkdirSync(dir, { recursive: true });
  const host = path.join(dir, HOST);
  if (!fs.existsSync(host)) {
    try {
      fs.linkSync(process.execPath, host);
    } catch {
      fs.copyFileSync(process.execPath, host);
    }
  }
  const dll = path.join(dir, 'libmpv-2.dll');
  if (withLibmpv) fs.copyFileSync(testBinaries(buildDir).double, dll);
  else fs.rmSync(dll, { force: true });
  return dir;
}

// Where the app's libmpv-2.dll is, and what the current folder holds. In
// every row but the fifth, the current folder holds the planted DLL.
const CASES = {
  'the app\'s libmpv-2.dll beside the executable': { libmpv: 'host', cwd: 'planted' },
  'the app\'s libmpv-2.dll in the folder LUMERACK_MPV_LIBMPV_DIR names': { libmpv: 'libmpvDir', cwd: 'planted' },
  'the app\'s libmpv-2.dll beside the executable, the package required first from a worker': { libmpv: 'host', cwd: 'planted', worker: true },
  'no libmpv-2.dll of the app\'s anywhere': { libmpv: null, cwd: 'planted' },
  'the app\'s libmpv-2.dll beside the executable, which is the current folder': { libmpv: 'host', cwd: 'host' },
  'the app\'s libmpv-2.dll beside the add-on': { libmpv: 'addon', cwd: 'planted' },
};

// Runs one case. `hostsDir` keeps the copies of the host; `folder(name)`
// makes a fresh folder; `packageFor({ libmpvBesideAddon })` gives the root
// of a copy of the package and its add-on's folder.
function runCase({ libmpv, cwd, worker }, { hostsDir, folder, packageFor, buildDir }) {
  const withLibmpv = libmpv === 'host';
  const hostDir = hostFolder(hostsDir, withLibmpv ? 'host-with-libmpv' : 'host-alone', { withLibmpv, buildDir });
  const plantedDir = folder('planted');
  fs.copyFileSync(plantedDll(buildDir), path.join(plantedDir, 'libmpv-2.dll'));
  const libmpvDir = folder('libmpv');
  const pkg = packageFor({ libmpvBesideAddon: libmpv === 'addon' });
  const intendedDir = { host: hostDir, libmpvDir, addon: pkg.addonDir }[libmpv] ?? null;
  if (libmpv === 'libmpvDir') fs.copyFileSync(testBinaries(buildDir).double, path.join(intendedDir, 'libmpv-2.dll'));

  const env = { ...process.env, ...supportEnv, PACKAGE: pkg.root };
  delete env.LUMERACK_MPV_LIBMPV_DIR;
  if (libmpv === 'libmpvDir') env.LUMERACK_MPV_LIBMPV_DIR = libmpvDir;
  if (worker) env.FROM_WORKER = '1';
  const currentDir = { planted: plantedDir, host: hostDir }[cwd];
  const result = runScript(path.join(hostDir, HOST), REPORT, { cwd: currentDir, env, timeoutMs: 60_000 });
  return {
    result,
    intended: intendedDir && path.join(intendedDir, 'libmpv-2.dll'),
    plantedDir,
    currentDir,
    marker: path.join(plantedDir, MARKER),
  };
}

const same = (a, b) => typeof a === 'string' && typeof b === 'string' && a.toLowerCase() === b.toLowerCase();

// The marker first: a process that bound the add-on to the planted DLL,
// which lacks libmpv's functions, may not live to report.
function checkCase(label, { result, intended, plantedDir, currentDir, marker }) {
  const planted = fs.existsSync(marker) ? fs.readFileSync(marker, 'utf8').trim() : null;
  assert.equal(planted, null, `${label}: the planted libmpv-2.dll in ${plantedDir} was loaded`);
  assert.equal(result.status, 0, `${label}: child failed (${result.status}):\n${result.stdout}\n${result.stderr}`);
  const report = JSON.parse(result.stdout.split('\n').pop());
  assert.ok(same(report.cwdAfter, currentDir) && same(report.cwdBefore, currentDir), `${label}: the current folder stays ${currentDir}`);
  assert.ok(report.changed.every((name) => name.toUpperCase() === 'PATH'), `${label}: only PATH changes, not ${report.changed}`);
  if (intended) {
    assert.equal(report.error, undefined, `${label}: ${report.error}`);
    assert.deepEqual(report.answers, [0, 'yes'], `${label}: the player answers`);
    assert.ok(same(report.libmpv, intended), `${label}: libmpv-2.dll loaded from ${report.libmpv}, not ${intended}`);
    return;
  }
  assert.equal(report.libmpv, null, `${label}: no libmpv-2.dll loaded, but ${report.libmpv} was`);
  assert.match(report.error ?? '', /^lumerack-mpv: libmpv-2\.dll was not found\./, label);
  assert.ok(report.error.split('\n').includes(
    `The libmpv-2.dll in the current folder (${currentDir}) was not loaded: the current folder is wherever the app was ` +
    'started from (the folder of a file opened by double-clicking it, say), so a DLL there may be anyone\'s. ' +
    'To load libmpv-2.dll from a folder on purpose, name that folder in LUMERACK_MPV_LIBMPV_DIR.'),
  `${label}: the error says why the current folder's DLL was not loaded:\n${report.error}`);
}

// Every case, each checked; the failures of all are reported together.
function checkPlantingCases(options) {
  const failures = [];
  for (const [label, row] of Object.entries(CASES)) {
    try {
      checkCase(label, runCase(row, options));
    } catch (error) {
      failures.push(error.message);
    }
  }
  assert.deepEqual(failures, []);
}

module.exports = { checkPlantingCases, plantedDll, MARKER };
