'use strict';
// The real libmpv-2.dll drawing through vo gpu-next on Direct3D 11 into the
// add-on's child window, read back from the screen: the test pattern inside
// the player's rectangle, the host's own colour around it, before and after
// resize. Each case is a process of its own.
const test = require('node:test');
const assert = require('node:assert/strict');
const { runPassingCase } = require('../support/libmpv-win32');

// Fewer distinct colours than this inside the rectangle is not the test
// pattern (a blank or single-colour window has one or two).
const PATTERN_COLOURS = 100;

test('the test pattern plays inside the player\'s rectangle through D3D11, the host\'s colour around it', (t) => {
  const { report } = runPassingCase(`
    (async () => {
      const started = Date.now();
      const hostId = real.hostWindow(480, 360);
      const rect = { x: 60, y: 40, width: 320, height: 240 };
      const { player, attached, loaded } = real.startPlayer(MpvPlayer, hostId, rect);
      await real.playing(player);
      const first = await real.videoOver(hostId, rect);
      const firstMs = Date.now() - started;
      const position = Number(player.getProperty('time-pos'));
      await real.playing(player, position + 0.5);
      const second = await real.videoOver(hostId, rect);
      const figures = ({ image, ...rest }) => rest;
      report({
        attached, loaded, firstMs,
        vo: player.getProperty('current-vo'),
        gpuApi: player.getProperty('gpu-api'),
        context: player.getProperty('current-gpu-context'),
        first: figures(first), second: figures(second),
        changed: real.changedInside(first.image, second.image, rect),
        pixels: rect.width * rect.height,
      });
      process.exit(0);
    })();
  `);
  t.diagnostic(`first frame on screen ${report.firstMs} ms after the host window; ${JSON.stringify(report)}`);
  assert.deepEqual([report.attached, report.loaded], [true, 0]);
  assert.deepEqual([report.vo, report.gpuApi, report.context], ['gpu-next', 'd3d11', 'd3d11'], 'vo gpu-next on a Direct3D 11 context');
  for (const which of ['first', 'second']) {
    assert.ok(report[which].colours >= PATTERN_COLOURS, `${which} shot: ${report[which].colours} colours inside`);
    assert.equal(report[which].foreignOutside, 0, `${which} shot: all ${report[which].outside} pixels outside are the host's`);
  }
  assert.ok(report.changed > report.pixels / 100, `the picture moves: ${report.changed} of ${report.pixels} pixels changed`);
});

// libmpv follows the add-on's child window with a window of its own, which
// it sizes from a WH_CALLWNDPROC hook on the host's thread (the thread that
// made the child window). Each case resizes three times and reports
// libmpv's window and the video after each, then once more after the host's
// thread has taken its messages: with a message loop running on that
// thread, as in an app, and with none (node.exe alone). Each wait ends as
// soon as what it waits for is there, or at its deadline, which only a run
// that goes wrong reaches (libmpv's window followed within 50 ms here, on
// 2 busy cores).
const RESIZE = `
  const { waitFor } = require(process.env.TESTKIT + '/playback');
  const sameSize = (geometry, rect) => geometry !== null && geometry.width === rect.width && geometry.height === rect.height;
  // Polls \`read\` until \`done\` holds for its value or \`deadlineMs\` has
  // passed, and returns the last value.
  async function lastRead(read, done, deadlineMs) {
    const started = Date.now();
    let value;
    await waitFor(() => done((value = read())) || Date.now() - started > deadlineMs, { what: 'a deadline' });
    return { value, ms: Date.now() - started };
  }
  // libmpv's window once it has the size of \`rect\`, or after 5 s.
  async function libmpvWindowAfter(hostId, rect) {
    const mpvWindow = real.libmpvWindow(hostId);
    const { value: geometry, ms } = await lastRead(() => host.geometry(mpvWindow), (g) => sameSize(g, rect), 5000);
    return { ...geometry, followedMs: sameSize(geometry, rect) ? ms : null };
  }
  // What video covers of \`rect\` once it covers all of it, or after 5 s.
  const coveredAfter = async (hostId, rect) =>
    (await lastRead(() => real.coveredPercent(real.screenOf(hostId), rect), (covered) => covered > 99, 5000)).value;
  (async () => {
    const hostId = real.hostWindow(480, 360);
    const rects = [
      { x: 20, y: 20, width: 160, height: 120 },
      { x: 200, y: 100, width: 240, height: 180 },
      { x: 40, y: 60, width: 320, height: 240 },
      { x: 100, y: 80, width: 280, height: 210 },
    ];
    const { player } = real.startPlayer(MpvPlayer, hostId, rects[0]);
    await real.playing(player);
    const before = host.geometry(real.libmpvWindow(hostId));
    const resizes = [];
    for (const rect of rects.slice(1)) {
      player.resize(rect.x, rect.y, rect.width, rect.height);
      const mpvWindow = await libmpvWindowAfter(hostId, rect);
      // Video over the new rectangle once libmpv has drawn into its new size.
      const covered = await coveredAfter(hostId, rect);
      resizes.push({ child: host.geometry(host.children(hostId)[0]), mpvWindow, covered });
    }
    const last = rects[rects.length - 1];
    host.sync();
    const afterMessages = await libmpvWindowAfter(hostId, last);
    // Under Wine, libmpv's window draws for a moment beyond the child's new
    // rectangle (at the child's new corner with its old size) before it
    // follows, and nothing makes the host paint there again: a repaint
    // leaves the video only where a window shows it now.
    const strayOutside = real.measure(real.screenOf(hostId), last).foreignOutside;
    host.repaint(hostId);
    const { image, ...settled } = await real.videoOver(hostId, last);
    report({ rects, before, resizes, afterMessages, strayOutside, settled });
    process.exit(0);
  })();
`;

const RESIZE_CASES = {
  'with a message loop on the host\'s thread, as in an app': { messageLoop: true },
  'with the host\'s thread taking no messages until the end': { messageLoop: false },
};

test('after resize libmpv\'s window takes the new size and the test pattern fills it, the host\'s colour around it', (t) => {
  for (const [label, { messageLoop }] of Object.entries(RESIZE_CASES)) {
    const { report } = runPassingCase(RESIZE, { messageLoop, label });
    const size = ({ width, height }) => `${width}x${height}`;
    const followed = report.resizes.map(({ mpvWindow, covered }) =>
      `${size(mpvWindow)}${mpvWindow.followedMs === null ? ' (not followed)' : ` in ${mpvWindow.followedMs} ms`}, video over ${covered}% of it`);
    t.diagnostic(`${label}: asked ${report.rects.slice(1).map(size).join(', ')}; libmpv's window ${followed.join(', ')}; after the messages ${size(report.afterMessages)}; before the host's repaint, ${report.strayOutside} pixels outside not the host's`);
    const last = report.rects[report.rects.length - 1];
    assert.deepEqual(report.before, { x: 0, y: 0, width: 160, height: 120 }, `${label}: libmpv's window fills the child`);
    report.resizes.forEach(({ child }, i) => assert.deepEqual(child, report.rects[i + 1], `${label}: the child window took resize ${i + 1}`));
    report.resizes.forEach(({ mpvWindow, covered }, i) => {
      assert.notEqual(mpvWindow.followedMs, null, `${label}: libmpv's window followed resize ${i + 1}`);
      assert.ok(covered > 99, `${label}: video over ${covered}% of the rectangle after resize ${i + 1}`);
    });
    assert.deepEqual(report.afterMessages, { x: 0, y: 0, width: last.width, height: last.height, followedMs: report.afterMessages.followedMs }, `${label}: libmpv's window has the last size once the messages are taken`);
    assert.ok(report.settled.colours >= PATTERN_COLOURS, `${label}: ${report.settled.colours} colours inside`);
    assert.equal(report.settled.foreignOutside, 0, `${label}: the host's colour all around`);
  }
});

// libmpv reads "wid" only as its video output starts, so the add-on makes
// no second child window: the video stays where it was, and resize still
// moves it.
test('a second attach gives false and leaves the video where it plays', (t) => {
  const { report } = runPassingCase(`
    (async () => {
      const hostId = real.hostWindow(480, 360);
      const rect = { x: 0, y: 0, width: 160, height: 120 };
      const { player } = real.startPlayer(MpvPlayer, hostId, rect);
      await real.playing(player);
      await real.videoOver(hostId, rect);
      const children = host.children(hostId);
      const again = player.attach(host.handle(hostId), 200, 200, 100, 100);
      const { image, ...stillThere } = await real.videoOver(hostId, rect);
      const moved = { x: 240, y: 180, width: 160, height: 120 };
      player.resize(moved.x, moved.y, moved.width, moved.height);
      const { image: _, ...afterResize } = await real.videoOver(hostId, moved);
      report({ again, childrenBefore: children, childrenAfter: host.children(hostId), stillThere, afterResize, position: Number(player.getProperty('time-pos')) });
      process.exit(0);
    })();
  `);
  t.diagnostic(JSON.stringify(report));
  assert.equal(report.again, false);
  assert.deepEqual(report.childrenAfter, report.childrenBefore, 'no second child window');
  assert.ok(report.stillThere.colours >= PATTERN_COLOURS && report.stillThere.foreignOutside === 0, 'the video plays on over the first rectangle');
  assert.ok(report.afterResize.colours >= PATTERN_COLOURS && report.afterResize.foreignOutside === 0, 'and follows resize');
});

// libmpv's video output ends when the video track goes (vid=no, stop, a
// file with no video, a video decoder that fails to start), and its window
// thread then destroys its window. Wine's SetWindowPos erases the parent of
// a window it hides or resizes at once, with WM_NCPAINT and WM_ERASEBKGND
// sent to the parent's thread and waited for (win32u set_window_pos, "erase
// parent when hiding or resizing child"), unless SWP_DEFERERASE is given;
// the parent is the add-on's child window, of this thread, which may be in
// a libmpv call at that moment (the setProperty that ended the video
// output, or a getProperty waiting for libmpv's core, which waits for the
// video output). The DLL's mpv hides its window with SWP_DEFERERASE before
// destroying it (scripts/libmpv-win/mpv-embedded-window-no-parent-erase.patch);
// without that, these calls never returned, message loop or not. With
// force-window=yes libmpv keeps its video output, and its window, for as
// long as it runs.
const TRACK_OFF_AND_ON = `
  (async () => {
    const hostId = real.hostWindow(480, 360);
    const rect = { x: 40, y: 40, width: 320, height: 240 };
    const { player } = real.startPlayer(MpvPlayer, hostId, rect, { options: JSON.parse(process.env.OPTIONS) });
    await real.playing(player);
    const off = player.setProperty('vid', 'no');
    const voWhileOff = player.getProperty('current-vo');
    const on = player.setProperty('vid', 'auto');
    const { image, ...shot } = await real.videoOver(hostId, rect);
    report({ off, voWhileOff, on, shot });
    process.exit(0);
  })();
`;

function trackOffAndOn(t, options) {
  const result = runPassingCase(TRACK_OFF_AND_ON, { timeoutMs: 15_000, env: { OPTIONS: JSON.stringify(options) } });
  t.diagnostic(JSON.stringify(result.report));
  assert.deepEqual([result.report.off, result.report.on], [0, 0]);
  assert.ok(result.report.shot.colours >= PATTERN_COLOURS);
  return result.report;
}

test('the video track switched off and on again while playing', (t) => {
  const report = trackOffAndOn(t, {});
  assert.equal(report.voWhileOff, null, 'the video output ended');
});

test('the same with force-window=yes: the video output stays, and nothing waits', (t) => {
  const report = trackOffAndOn(t, { 'force-window': 'yes' });
  assert.equal(report.voWhileOff, 'gpu-next', 'the video output stayed');
});

// A paused player draws no new frame by itself: after resize, libmpv has to
// redraw the last one into its window's new size. The rectangle must show
// the picture again, not the add-on's child window's or the host's colour.
// With the message loop running, as in an app: the host paints what the
// video uncovers only when it takes its messages.
const PAUSED_RESIZE = `
  const { setTimeout: sleep } = require('node:timers/promises');
  (async () => {
    const hostId = real.hostWindow(480, 360);
    const rects = [
      { x: 40, y: 40, width: 240, height: 180 },
      { x: 120, y: 60, width: 320, height: 240 },
      { x: 20, y: 100, width: 160, height: 120 },
    ];
    const { player } = real.startPlayer(MpvPlayer, hostId, rects[0]);
    await real.playing(player);
    player.setProperty('pause', 'yes');
    await real.videoOver(hostId, rects[0]);
    const position = player.getProperty('time-pos');
    const shots = [];
    for (const rect of rects.slice(1)) {
      player.resize(rect.x, rect.y, rect.width, rect.height);
      const shown = await real.videoOver(hostId, rect, { deadlineMs: 5000 }).catch(() => null);
      await sleep(200);
      shots.push({ rect, shown: shown !== null, covered: real.coveredPercent(real.screenOf(hostId), rect) });
    }
    report({ position, after: player.getProperty('time-pos'), paused: player.getProperty('pause'), shots });
    process.exit(0);
  })();
`;

test('after resize a paused player shows its last frame again over the new rectangle', (t) => {
  const { report } = runPassingCase(PAUSED_RESIZE);
  t.diagnostic(JSON.stringify(report));
  assert.equal(report.paused, 'yes');
  assert.equal(report.after, report.position, 'still paused on the same frame');
  report.shots.forEach(({ rect, shown, covered }) => {
    assert.ok(shown, `the picture over ${JSON.stringify(rect)}, the host's colour around it`);
    assert.ok(covered > 99, `video over ${covered}% of ${JSON.stringify(rect)}`);
  });
});

// mpv 0.40 makes a picture smaller with libplacebo's separable hermite
// passes (correct-downscaling=yes, dscale=hermite); on wined3d over llvmpipe
// they draw a 320 x 240 clip in a 120 x 90 window with every third column
// black, while correct-downscaling=no (libplacebo's built-in hermite
// sampling) draws it whole: what docs/troubleshooting.md tells apps to set.
// docs/small-windows.md has the measurements.
const downscaled = (options) => `
  const { waitFor } = require(process.env.TESTKIT + '/playback');
  (async () => {
    const isGreen = (rgb) => ((rgb >> 8) & 0xff) > 180 && (rgb >> 16) < 110 && (rgb & 0xff) < 110;
    const rect = { x: 20, y: 20, width: 120, height: 90 };
    // Every pixel of the rectangle but a 2-pixel border, green.
    const wholeGreen = () => {
      host.sync();
      const image = real.screenOf(hostId);
      for (let y = rect.y + 2; y < rect.y + rect.height - 2; y++) {
        for (let x = rect.x + 2; x < rect.x + rect.width - 2; x++) if (!isGreen(host.pixelAt(image, x, y))) return false;
      }
      return true;
    };
    const hostId = real.hostWindow(200, 160);
    const { player } = real.startPlayer(MpvPlayer, hostId, rect, {
      source: 'av://lavfi:color=c=0x00ff00:s=320x240:r=25:d=60',
      options: ${JSON.stringify(options)},
    });
    await real.playing(player, 0.3);
    let passes = [];
    await waitFor(() => (passes = JSON.parse(player.getProperty('vo-passes') ?? '{"fresh":[]}').fresh.map((p) => p.desc)).length > 0, { what: 'render passes' });
    const whole = await waitFor(wholeGreen, { what: 'a whole green picture', deadlineMs: 5000 }).catch(() => false);
    report({ correct: player.getProperty('correct-downscaling'), dscale: player.getProperty('dscale'), passes, whole });
    process.exit(0);
  })();
`;

test('a picture made 2.67 times smaller: the separable hermite passes with mpv\'s defaults, a whole picture with correct-downscaling=no', (t) => {
  const run = (options) => runPassingCase(downscaled(options)).report;
  const defaults = run({});
  t.diagnostic(`mpv's defaults: ${JSON.stringify(defaults)}`);
  assert.deepEqual([defaults.correct, defaults.dscale], ['yes', 'hermite'], "the DLL's mpv 0.40 defaults");
  assert.ok(defaults.passes.some((desc) => /ortho \(horiz\) downscaling \(hermite\)/.test(desc)), defaults.passes.join(' | '));

  const fixed = run({ 'correct-downscaling': 'no' });
  t.diagnostic(`correct-downscaling=no: ${JSON.stringify(fixed)}`);
  assert.equal(fixed.correct, 'no');
  assert.ok(!fixed.passes.some((desc) => / downscaling \(/.test(desc)), `no separable downscaling pass: ${fixed.passes.join(' | ')}`);
  assert.equal(fixed.whole, true, 'the whole picture green');
});
