'use strict';
// The largest video window while the real libmpv plays into it: asked for
// more than 16384 on a side, by attach and by resize, the child window is
// 16384 by 16384 and the video goes on. Larger windows ended the process
// inside libmpv and Mesa's software renderer (a SIGSEGV on a llvmpipe
// thread at 32767 by 32767, Xlib's fatal IO error at 23170 by 23170).
//
// One player takes every size: attach at the first, then resize to each
// (a small window between the first two, so that libmpv's output is made
// at the largest size by resize too). Every window of 16384 by 16384 that
// libmpv draws into costs about 1.3 GB and half a CPU minute here, so the
// other sizes move the window at the size it has; what each size gives
// the window system is checked for all of them against the double
// (test/double/video-size-limit.test.js).
const test = require('node:test');
const assert = require('node:assert/strict');
const host = require('../../testkit/host-window');
const { runChild, caseFile } = require('../support/child');
const { LARGEST, OVERSIZED } = require('../support/video-sizes');

const skip = process.platform === 'win32' ? 'real libmpv: Linux only' : host.displaySkip();

// Prints one line for each size: the child's geometry, libmpv's own idea
// of its window (osd-width, osd-height) and whether the position moved on.
const PLAY_THROUGH = caseFile(__dirname, 'video-size-limit-play');

test('asked for more than 16384 on a side, the child window is 16384 square and the video plays on', { skip }, (t) => {
  const sizes = Object.entries(OVERSIZED);
  const result = runChild(PLAY_THROUGH, { timeoutMs: 300_000, env: { SIZES: JSON.stringify(sizes) } });
  assert.deepEqual([result.status, result.signal], [0, null], `the process lives; ${result.stderr}`);
  const reports = result.stdout.trim().split('\n').map((line) => JSON.parse(line));
  assert.deepEqual(reports.map((report) => report.label), sizes.map(([label]) => label), 'every size reported');
  for (const [index, report] of reports.entries()) {
    t.diagnostic(JSON.stringify(report));
    const at = index === 0 ? { x: 0, y: 0 } : { x: index, y: index + 1 };
    assert.deepEqual(report.child, { ...at, width: LARGEST, height: LARGEST }, `${report.label}: ${report.how}`);
    assert.deepEqual(report.libmpv, [LARGEST, LARGEST], `${report.label}: libmpv's window`);
    assert.equal(report.played, true, `${report.label}: the video played on`);
  }
});
