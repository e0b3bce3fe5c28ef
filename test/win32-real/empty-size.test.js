'use strict';
// A width or height of 0 or less at attach, as an app passes before its
// layout is done, with the real libmpv-2.dll: the child window is 1 x 1,
// the file given next opens and plays, and a resize to a real rectangle
// shows the video there. (A window of 0 x 0 left Direct3D 11 without a
// swapchain, and libmpv dropped the file.) The same table plays on Linux
// in test/x11/video.test.js.
const test = require('node:test');
const assert = require('node:assert/strict');
const { caseFile, runPassingCase } = require('../support/libmpv-win32');
const { EMPTY, emptySide } = require('../support/video-sizes');

const RECT = { x: 40, y: 30, width: 280, height: 210 };

test('a size of 0 or less at attach: 1 x 1, the file plays, and a resize shows it', (t) => {
  const { report, ms } = runPassingCase(caseFile(__dirname, 'empty-size'), {
    env: { LUMERACK_CASE: JSON.stringify({ sizes: EMPTY, rect: RECT }) },
    timeoutMs: 300_000,
  });
  t.diagnostic(`${JSON.stringify(report)} in ${ms} ms`);
  assert.deepEqual(report.map((result) => result.label), EMPTY.map((size) => size.label), 'every size reported');
  for (const [index, result] of report.entries()) {
    const size = EMPTY[index];
    assert.equal(result.threw, size.throws ? 'TypeError' : null, `${size.label}: attach`);
    assert.deepEqual(result.atAttach, { x: 10, y: 10, width: emptySide(size.width), height: emptySide(size.height) }, `${size.label}: the child window at attach`);
    assert.equal(result.loaded, 0, `${size.label}: loadfile`);
    assert.deepEqual([result.played, result.idle], [true, 'no'], `${size.label}: the file plays`);
    assert.match(String(result.path), /pattern\.mp4$/, `${size.label}: the file stays loaded`);
    assert.ok(result.shown.colours >= 100 && result.shown.foreignOutside === 0, `${size.label}: the video over the rectangle after resize: ${JSON.stringify(result.shown)}`);
  }
});
