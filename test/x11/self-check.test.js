'use strict';
// The self-check with Debian's libmpv, in an X11 host window that an app's
// own player shares: the report against what this machine's packages say,
// the pattern on screen in the rectangle and gone from it afterwards, the
// app's player untouched, what goes wrong with the sound in the report's
// problems, and the arguments it throws for.
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const addon = require('../../testkit/addon');
const host = require('../../testkit/host-window');
const { waitFor, makeMedia } = require('../../testkit/playback');
const { collectUntil } = require('../../testkit/gc');
const { runSelfCheck } = require('../../lib/self_check_run');
const { checkReport } = require('../support/self-check-report');

const { MpvPlayer } = addon.load();
const skip = host.displaySkip();

// The check's own temporary files (its player's log) go where this file
// can see them, and must be gone once each check resolves.
process.env.TMPDIR = fs.mkdtempSync(path.join(os.tmpdir(), 'lumerack-self-check-test-'));
test.after(() => fs.rmSync(process.env.TMPDIR, { recursive: true, force: true }));
const leftInTmp = () => fs.readdirSync(process.env.TMPDIR).filter((name) => name.startsWith('lumerack-mpv-self-check-'));

const HOST_COLOUR = 0x2a7f3c;
const RECT = { x: 40, y: 30, width: 320, height: 180 };
// Software OpenGL under Xvfb, which libmpv takes only when allowed: set
// after attach, as an app sets its own options on its players.
const UNDER_XVFB = { 'gpu-sw': 'yes' };

// The OpenGL context libmpv names on X11: before mpv 0.38 there is no
// current-gpu-context property (null); later releases name one of X11's
// contexts ("x11egl", or "x11" for GLX).
function contextOf(mpvVersion) {
  const [major, minor] = mpvVersion.split('.').map(Number);
  return major === 0 && minor < 38 ? null : /^x11/;
}

// What this machine's packages say, asked without the add-on.
const upstreamVersion = (version) => version.replace(/^\d+:/, '').replace(/-[^-]*$/, '');
function known() {
  const linked = execFileSync('ldd', [addon.addonPath()], { encoding: 'utf8' });
  const libmpvPath = fs.realpathSync(/\blibmpv\.so\.2 => (\S+)/.exec(linked)[1]);
  const packageVersion = (name) => execFileSync('dpkg-query', ['-W', '-f=${Version}', name], { encoding: 'utf8' });
  const owner = (file) => execFileSync('dpkg-query', ['-S', file], { encoding: 'utf8' }).split(':')[0];
  const libavutil = fs.realpathSync(/\blibavutil\.so\.\d+ => (\S+)/.exec(execFileSync('ldd', [libmpvPath], { encoding: 'utf8' }))[1]);
  const mpvVersion = upstreamVersion(packageVersion(owner(libmpvPath)));
  return {
    libmpvPath,
    mpvVersion,
    // Debian's FFmpeg names its own build: "5.1.6-0+deb12u1".
    ffmpegVersion: packageVersion(owner(libavutil)).replace(/^\d+:/, ''),
    gpuApi: 'auto',
    gpuContext: contextOf(mpvVersion),
    hwdec: { asked: 'auto-safe', current: 'no' },
  };
}

// The distinct colours inside a rectangle of the host, as the screen shows it.
function coloursIn(hostId, rect) {
  const image = host.pixels(hostId, rect.x, rect.y, rect.width, rect.height);
  const colours = new Set();
  for (let y = 0; y < image.height; y++) for (let x = 0; x < image.width; x++) colours.add(host.pixelAt(image, x, y));
  return colours;
}

// The app's own player, playing a clip in the other half of the window.
function appPlayer(hostId, file) {
  const holder = { player: new MpvPlayer({ onEvent() {} }) };
  holder.player.attach(host.handle(hostId), 400, 30, 200, 150);
  holder.player.setProperty('gpu-sw', 'yes');
  holder.player.setProperty('ao', 'null');
  holder.player.setProperty('volume', '37');
  holder.player.command('loadfile', file);
  return holder;
}

const APP_STATE = ['path', 'volume', 'pause', 'ao', 'force-window', 'gpu-sw'];
const stateOf = (player) => Object.fromEntries(APP_STATE.map((name) => [name, player.getProperty(name)]));

test('a check in the app\'s window: the report as this machine knows it, the pattern in the rectangle, the app\'s player untouched', { skip, timeout: 120_000 }, async (t) => {
  const media = makeMedia([{ name: 'app.mp4', args: ['-f', 'lavfi', '-i', 'testsrc2=s=320x240:r=25:d=60', '-c:v', 'libx264', '-preset', 'ultrafast', '-pix_fmt', 'yuv420p'] }]);
  t.after(media.remove);
  const hostId = host.create(640, 400, 0, HOST_COLOUR);
  const app = appPlayer(hostId, media.files[0]);
  await waitFor(() => Number(app.player.getProperty('time-pos')) > 0.2, { what: "the app's player playing" });
  const before = { state: stateOf(app.player), position: Number(app.player.getProperty('time-pos')) };

  // The screen inside the rectangle while the check runs.
  let mostColours = 0;
  const watch = setInterval(() => {
    mostColours = Math.max(mostColours, coloursIn(hostId, RECT).size);
  }, 50);
  const report = await runSelfCheck(MpvPlayer, host.handle(hostId), RECT, { properties: UNDER_XVFB });
  clearInterval(watch);
  t.diagnostic(JSON.stringify(report));
  assert.deepEqual(leftInTmp(), [], 'the check removed its temporary files');

  const sections = checkReport(report, known());
  assert.ok(mostColours >= 100, `the pattern showed in the rectangle (${mostColours} colours at most)`);
  assert.deepEqual(report.check.rect, RECT);
  assert.deepEqual(report.check.properties, UNDER_XVFB);
  assert.ok(!sections.includes('software-decoding-on-windows'), 'software decoding is no problem on Linux');
  assert.ok(!sections.includes('the-self-check-shows-no-video'));

  // Its video window is out of the rectangle as the check resolves (the X
  // server has moved it and painted the host's background there, before
  // any collection), and gone with the collection.
  assert.deepEqual([...coloursIn(hostId, RECT)], [HOST_COLOUR], "the host's own colour back in the rectangle");
  assert.ok(await collectUntil(() => host.children(hostId).length === 1), "the check's player is collected; the app's stays");

  assert.deepEqual(stateOf(app.player), before.state, "the app's player's settings");
  await waitFor(() => Number(app.player.getProperty('time-pos')) > before.position + 0.5, { what: "the app's player playing on" });
  app.player.command('stop');
  app.player = null;
});

// The sound as it comes here (a sound server or none), a device that does
// not exist, and libmpv's null output: the problem is in the report
// exactly when nothing is heard (checkReport).
test('no audio device, or the null output, is a problem of the report', { skip, timeout: 120_000 }, async (t) => {
  const cases = {
    'the sound as it comes': { expectAo: undefined },
    'a device that does not exist': { properties: { ao: 'alsa', 'audio-device': 'alsa/lumerack-no-such-device' }, expectAo: null },
    "libmpv's null output": { properties: { ao: 'null' }, expectAo: 'null' },
  };
  for (const [label, { properties = {}, expectAo }] of Object.entries(cases)) {
    await t.test(label, async () => {
      const hostId = host.create(400, 240, 0, HOST_COLOUR);
      const report = await runSelfCheck(MpvPlayer, host.handle(hostId), RECT, { seconds: 1, properties: { ...UNDER_XVFB, ...properties } });
      const sections = checkReport(report, known());
      if (expectAo !== undefined) {
        assert.equal(report.audio.ao, expectAo, JSON.stringify(report.audio));
        assert.ok(sections.includes('no-audio-output'), JSON.stringify(report.problems));
      }
      await collectUntil(() => host.children(hostId).length === 0);
      host.destroy(hostId);
    });
  }
});

test('bad arguments throw at the call, before any player is made', { skip }, () => {
  const hostId = host.create(400, 240, 0, HOST_COLOUR);
  const handle = host.handle(hostId);
  const cases = [
    { args: [hostId, RECT], error: TypeError, what: /handle must be a Buffer/ },
    { args: [handle], error: TypeError, what: /rectangle must be an object/ },
    { args: [handle, [0, 0, 320, 180]], error: TypeError, what: /rectangle must be an object/ },
    { args: [handle, { ...RECT, width: '320' }], error: TypeError, what: /rectangle\.width must be a finite number/ },
    { args: [handle, { ...RECT, x: NaN }], error: TypeError, what: /rectangle\.x must be a finite number/ },
    { args: [handle, { ...RECT, height: 0 }], error: RangeError, what: /rectangle\.height must be 1 or more/ },
    { args: [handle, RECT, 'quick'], error: TypeError, what: /options must be an object/ },
    { args: [handle, RECT, { second: 2 }], error: TypeError, what: /unknown option second/ },
    { args: [handle, RECT, { seconds: 0.5 }], error: RangeError, what: /seconds must be a number from 1 to 60/ },
    { args: [handle, RECT, { seconds: '3' }], error: RangeError, what: /seconds must be a number/ },
    { args: [handle, RECT, { properties: { ao: ['null'] } }], error: TypeError, what: /properties\['ao'\] must be a string/ },
    { args: [handle, RECT, { properties: { 'force-window': 'no' } }], error: RangeError, what: /cannot set force-window/ },
    { args: [handle, RECT, { source: '' }], error: TypeError, what: /source must be a path or URL/ },
  ];
  for (const { args, error, what } of cases) {
    assert.throws(() => runSelfCheck(MpvPlayer, ...args), (thrown) => thrown instanceof error && what.test(thrown.message), String(what));
  }
  assert.deepEqual(host.children(hostId), [], 'no player was made');
  host.destroy(hostId);
});

test('a handle that names no window is in the report, not thrown', { skip }, async () => {
  const report = await runSelfCheck(MpvPlayer, host.handle(0x7ffffff0), RECT, { seconds: 1 });
  assert.equal(report.video.attached, false);
  assert.equal(report.problems.length, 1, JSON.stringify(report.problems));
  assert.match(report.problems[0], /did not attach to the window.*#the-self-check-shows-no-video/);
  assert.deepEqual(leftInTmp(), [], 'the check removed its temporary files');
});
