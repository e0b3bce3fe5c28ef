'use strict';
// The largest video window with the real libmpv-2.dll drawing through
// Direct3D 11: asked for more than 16384 on a side (Direct3D 11's largest
// texture at feature level 11), by attach and by resize, the child window
// is 16384 by 16384, libmpv's own window follows it, and the video plays
// on.
//
// One player takes every size: attach at the first, then resize to each
// (a small window between the first two, so that libmpv's output is made
// at the largest size by resize too); every swap chain of 16384 by 16384
// costs tens of seconds under Wine, so the other sizes move the window at
// the size it has. What each size gives user32 is checked for all of them
// against the double (test/double/video-size-limit.test.js).
const test = require('node:test');
const assert = require('node:assert/strict');
const { runCase, childOutput, caseFile } = require('../support/libmpv-win32');
const { LARGEST, OVERSIZED } = require('../support/video-sizes');

// Reports, for each size, the add-on's child window, libmpv's window
// inside it and whether the position moved on.
const PLAY_THROUGH = caseFile(__dirname, 'video-size-limit-play');

const square = (x, y, side) => ({ x, y, width: side, height: side });

test('asked for more than 16384 on a side, the child window is 16384 square and the video plays on', (t) => {
  const sizes = Object.entries(OVERSIZED);
  const result = runCase(PLAY_THROUGH, { timeoutMs: 600_000, env: { SIZES: JSON.stringify(sizes), LARGEST: String(LARGEST) } });
  assert.equal(result.status, 0, `the process lives; ${childOutput(result)}`);
  const reports = result.report;
  t.diagnostic(`${JSON.stringify(reports)} in ${result.ms} ms`);
  assert.deepEqual(reports.map((report) => report.label), sizes.map(([label]) => label), 'every size reported');
  assert.equal(reports[0].attached, true, 'attach');
  for (const [index, report] of reports.entries()) {
    const at = index === 0 ? square(0, 0, LARGEST) : square(index, index + 1, LARGEST);
    assert.deepEqual(report.child, at, `${report.label}: ${report.how}`);
    assert.deepEqual(report.libmpv, square(0, 0, LARGEST), `${report.label}: libmpv's window fills the child`);
    assert.equal(report.played, true, `${report.label}: the video played on`);
  }
});
