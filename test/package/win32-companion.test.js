'use strict';
// The packed package and its companion, @lumerack-mpv/libmpv-win32-x64,
// installed for Windows from the Linux side (npm install --os=win32
// --cpu=x64: the fixture's windows.win32Project), under Wine: with no
// libmpv-2.dll beside the host executable and no LUMERACK_MPV_LIBMPV_DIR,
// the DLL comes from the companion's folder and plays; an app's own DLL is
// taken instead of it.
//
// Each case is a process of its own, started from a copy of the host in a
// folder of its own, in a current folder that holds a planted libmpv-2.dll
// of the tests' own (test/support/planting.js), which must not load.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { settings } = require('../../testkit/paths');
const { testBinaries } = require('../../testkit/helper');
const { supportEnv, runScript, caseFile } = require('../support/child');
const { plantedDll, MARKER } = require('../support/planting');
const sound = require('../../testkit/sound-media');

const fixture = settings.packageFixture();
const project = fixture.windows.win32Project;
const skip = !project && (fixture.companionError ? 'the companion could not be packed (test/package/linux.test.js says why)' :
  'no companion package was packed (build/libmpv-win/ holds no libmpv-2.dll: npm run build:libmpv-win)');
const HOST = path.basename(process.execPath);
const packageDir = project && path.join(project, 'node_modules', 'lumerack-mpv');
const companionDir = project && path.join(project, 'node_modules', '@lumerack-mpv', 'libmpv-win32-x64');
const SCREENSHOT = path.join(fixture.windows.scratch, 'companion-screenshot.png');

// The app's code: the package required, a player attached to a host window
// and the clip (the moving test pattern) played. Llvmpipe is a software
// adapter, which libmpv uses only when allowed to (gpu-sw), and there is no
// sound device (ao=null); the add-on's own options stay as they are. It
// reports which libmpv-2.dll loaded and what played, times the require and
// the first attach (the host window is made before), and saves what the
// screen shows over the host window.
const PLAY = caseFile(__dirname, 'companion-play');

// Which libmpv-2.dll a bare require loads, and that the player answers.
const LOAD = caseFile(__dirname, 'companion-load');

// A film's sound track through WASAPI and winepulse into the PulseAudio sink
// that test-package.js starts, with the add-on's options untouched.
const SOUND = caseFile(__dirname, 'companion-sound');

let folders = 0;
function folder(name) {
  const dir = path.join(fixture.windows.scratch, 'wine', `companion-${++folders}-${name}`);
  fs.mkdirSync(dir, { recursive: true });
  return dir;
}

function hostFolder(name, dll) {
  const dir = folder(name);
  try {
    fs.linkSync(process.execPath, path.join(dir, HOST));
  } catch {
    fs.copyFileSync(process.execPath, path.join(dir, HOST));
  }
  if (dll) fs.copyFileSync(dll, path.join(dir, 'libmpv-2.dll'));
  return dir;
}

// Runs `script` from the host in `hostDir`, in a current folder with a
// planted libmpv-2.dll; returns its report once the planted DLL is known
// not to have loaded.
function run(hostDir, script, { env: extra = {}, timeout = 60_000 } = {}) {
  const cwd = folder('planted');
  fs.copyFileSync(plantedDll(), path.join(cwd, 'libmpv-2.dll'));
  const env = { ...process.env, ...supportEnv, PACKAGE: packageDir, ...extra };
  delete env.LUMERACK_MPV_LIBMPV_DIR;
  if (extra.LUMERACK_MPV_LIBMPV_DIR) env.LUMERACK_MPV_LIBMPV_DIR = extra.LUMERACK_MPV_LIBMPV_DIR;
  const result = runScript(path.join(hostDir, HOST), script, { cwd, env, timeoutMs: timeout });
  assert.equal(fs.existsSync(path.join(cwd, MARKER)), false, 'the planted libmpv-2.dll in the current folder was loaded');
  assert.equal(result.status, 0, `child failed (${result.status}, ${result.signal}):\n${result.stdout}\n${result.stderr}`);
  const report = JSON.parse(result.stdout.split('\n').pop());
  assert.equal(report.error, undefined, `${report.error}\n${result.stderr}`);
  return report;
}

const same = (a, b) => a.toLowerCase() === b.toLowerCase();

test('with no libmpv-2.dll of the app\'s, the companion\'s plays the test pattern through Direct3D 11', { skip }, (t) => {
  const hostDir = hostFolder('host-alone', null);
  fs.rmSync(SCREENSHOT, { force: true });
  const report = run(hostDir, PLAY, {
    env: { CLIP: fixture.windows.clip, SCREENSHOT },
    timeout: 150_000,
  });
  assert.ok(same(report.libmpv, path.join(companionDir, 'libmpv-2.dll')), `libmpv-2.dll loaded from ${report.libmpv}`);
  assert.match(report.mpvVersion, /^mpv v0\.40\.0\b/);
  assert.equal(report.attached, true, 'attach');
  assert.equal(report.loadfile, 0, 'loadfile');
  assert.equal(report.gpuApi, 'd3d11');
  assert.deepEqual(report.videoSize, fixture.windows.clipSize.map(String));
  assert.ok(report.timePos[1] >= report.timePos[0] + 1, `time-pos advances: ${report.timePos}`);
  // The pattern's bars, gradient and clock fill the host window: many colours.
  assert.ok(report.colours >= 100, `${report.colours} colours on screen`);
  assert.ok(fs.statSync(SCREENSHOT).size > 0, 'the screenshot');
  t.diagnostic(`vo ${report.vo}, gpu-api ${report.gpuApi}, ${report.colours} colours, screenshot ${SCREENSHOT}`);
  t.diagnostic(`require ${report.requireMs.toFixed(0)} ms, first attach ${report.attachMs.toFixed(0)} ms, require to attached ${report.toAttachMs.toFixed(0)} ms`);
});

// winepulse refuses exclusive mode and S/PDIF, as a Windows device does whose
// exclusive mode is off or taken: the companion's DLL falls back to shared
// mode and decodes the track, so the film plays with its sound.
test('the companion plays a film\'s AC-3 track with the add-on\'s own options: shared mode, decoded, the tone in the sink', { skip }, (t) => {
  const { row, clip } = fixture.windows.sound;
  const report = run(hostFolder('host-sound', null), SOUND, { env: { SOUND_CLIP: clip }, timeout: 90_000 });
  t.diagnostic(sound.describe({ [row]: report }));
  assert.ok(same(report.libmpv, path.join(companionDir, 'libmpv-2.dll')), `libmpv-2.dll loaded from ${report.libmpv}`);
  assert.equal(report.exclusive, 'yes', 'audio-exclusive as the add-on sets it');
  assert.match(report.spdif, /\bac3\b/, 'audio-spdif as the add-on sets it');
  sound.checkSound({ [row]: sound.CASES[row] }, { [row]: report }, assert, { ao: 'wasapi' });
});

test('an app\'s own libmpv-2.dll, beside the executable or in LUMERACK_MPV_LIBMPV_DIR, is taken instead of the companion\'s', { skip }, () => {
  const double = testBinaries().double;
  const cases = {
    'beside the executable': () => {
      const hostDir = hostFolder('host-with-own-libmpv', double);
      return { hostDir, env: {}, expected: path.join(hostDir, 'libmpv-2.dll') };
    },
    'in the folder LUMERACK_MPV_LIBMPV_DIR names': () => {
      const libmpvDir = folder('own-libmpv');
      fs.copyFileSync(double, path.join(libmpvDir, 'libmpv-2.dll'));
      return { hostDir: hostFolder('host', null), env: { LUMERACK_MPV_LIBMPV_DIR: libmpvDir }, expected: path.join(libmpvDir, 'libmpv-2.dll') };
    },
  };
  for (const [label, make] of Object.entries(cases)) {
    const { hostDir, env, expected } = make();
    const report = run(hostDir, LOAD, { env });
    assert.ok(same(report.libmpv, expected), `${label}: libmpv-2.dll loaded from ${report.libmpv}`);
    // The double answers as libmpv would.
    assert.deepEqual(report.answers, [0, 'yes'], label);
  }
});
