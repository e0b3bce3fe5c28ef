'use strict';
// The installed package's Windows prebuild with a real libmpv, under Wine:
// the libmpv-2.dll that npm run build:libmpv-win makes (build/libmpv-win/),
// beside the host executable and nowhere else, plays the clip that npm run
// test:package made on the Linux side (the fixture's windows.clip).
//
// The case is a process of its own, started from a copy of the host in a
// folder of its own with the DLL beside it, in a current folder that holds
// a planted libmpv-2.dll of the tests' own (test/support/planting.js), which
// must not load.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { settings, libmpvWin } = require('../../testkit/paths');

const REAL_LIBMPV = libmpvWin.dll;
const skip = !fs.existsSync(REAL_LIBMPV) && `no real libmpv-2.dll at ${REAL_LIBMPV} (npm run build:libmpv-win makes it)`;

const fixture = settings.packageFixture();
const project = fixture.windows.project;
const addonDir = path.join(project, 'node_modules', 'lumerack-mpv', 'prebuilds', 'win32-x64');
const HOST = path.basename(process.execPath);
const { supportEnv, runScript, caseFile } = require('../support/child');
const { plantedDll, MARKER } = require('../support/planting');
const HOST_COLOUR = 0xff00ff;

// The project's own code: a host window, a player attached to it, the clip
// loaded. Llvmpipe is a software adapter, which libmpv uses only when
// allowed to (gpu-sw), and there is no sound device (ao=null); the add-on's
// own options stay as they are. It reports what it saw once time-pos has
// moved on a second from its first reading, or once it gives up.
const PLAY = caseFile(__dirname, 'real-libmpv-play');

function hostFolderWithRealLibmpv() {
  const dir = path.join(fixture.windows.scratch, 'wine', 'host-with-real-libmpv');
  fs.mkdirSync(dir, { recursive: true });
  try {
    fs.linkSync(process.execPath, path.join(dir, HOST));
  } catch {
    fs.copyFileSync(process.execPath, path.join(dir, HOST));
  }
  fs.copyFileSync(REAL_LIBMPV, path.join(dir, 'libmpv-2.dll'));
  return dir;
}

test('the installed prebuild plays a clip with a real libmpv-2.dll beside the host executable, another in the current folder', { skip }, (t) => {
  const hostDir = hostFolderWithRealLibmpv();
  const clip = fixture.windows.clip;
  const plantedDir = path.join(fixture.windows.scratch, 'wine', 'planted-beside-real-libmpv');
  fs.rmSync(plantedDir, { recursive: true, force: true });
  fs.mkdirSync(plantedDir, { recursive: true });
  fs.copyFileSync(plantedDll(), path.join(plantedDir, 'libmpv-2.dll'));
  const env = { ...process.env, ...supportEnv, CLIP: clip, HOST_COLOUR: String(HOST_COLOUR), PACKAGE: path.join(project, 'node_modules', 'lumerack-mpv') };
  delete env.LUMERACK_MPV_LIBMPV_DIR;
  const result = runScript(path.join(hostDir, HOST), PLAY, { cwd: plantedDir, env, timeoutMs: 150_000 });
  assert.equal(fs.existsSync(path.join(plantedDir, MARKER)), false, 'the planted libmpv-2.dll in the current folder was loaded');
  assert.equal(result.status, 0, `child failed (${result.status}, ${result.signal}):\n${result.stdout}\n${result.stderr}`);
  const report = JSON.parse(result.stdout.split('\n').pop());
  assert.equal(report.error, undefined, `${report.error}\n${result.stderr}`);

  assert.deepEqual(report.addon.map((file) => file.toLowerCase()), [path.join(addonDir, 'lumerack_mpv.node').toLowerCase()]);
  assert.equal(report.libmpv.toLowerCase(), path.join(hostDir, 'libmpv-2.dll').toLowerCase());
  assert.equal(report.attached, true, 'attach');
  assert.equal(report.loadfile, 0, 'loadfile');
  assert.equal(report.path, clip);
  assert.deepEqual(report.videoSize, fixture.windows.clipSize.map(String));
  assert.ok(report.timePos[1] >= report.timePos[0] + 1, `time-pos advances: ${report.timePos}`);
  t.diagnostic(`time-pos ${report.timePos.join(' -> ')} in ${report.wallSeconds} s, vo ${report.vo}, gpu-api ${report.gpuApi}`);
});
