'use strict';
// The real libmpv-2.dll drawing through vo gpu-next on Direct3D 11 into the
// add-on's child window, read back from the screen: the test pattern inside
// the player's rectangle, the host's own colour around it, before and after
// resize. Each case is a process of its own.
const test = require('node:test');
const assert = require('node:assert/strict');
const { runPassingCase, caseFile } = require('../support/libmpv-win32');

// Fewer distinct colours than this inside the rectangle is not the test
// pattern (a blank or single-colour window has one or two).
const PATTERN_COLOURS = 100;

test('the test pattern plays inside the player\'s rectangle through D3D11, the host\'s colour around it', (t) => {
  const { report } = runPassingCase(caseFile(__dirname, 'video-test-pattern'));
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
const RESIZE = caseFile(__dirname, 'video-resize');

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
  const { report } = runPassingCase(caseFile(__dirname, 'video-second-attach'));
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
const TRACK_OFF_AND_ON = caseFile(__dirname, 'video-track-off-and-on');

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
const PAUSED_RESIZE = caseFile(__dirname, 'video-paused-resize');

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

test('a picture made 2.67 times smaller: the separable hermite passes with mpv\'s defaults, a whole picture with correct-downscaling=no', (t) => {
  const run = (options) => runPassingCase(caseFile(__dirname, 'video-downscaled'), { env: { OPTIONS: JSON.stringify(options) } }).report;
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
