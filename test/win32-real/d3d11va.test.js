'use strict';
// The fixed hwdec=d3d11va with the real libmpv-2.dll on an h264 clip. Where
// the Direct3D 11 device has no video decoder for it (Wine has none),
// libmpv decodes in software instead: the video plays either way, and
// hwdec-current says which it took.
const test = require('node:test');
const assert = require('node:assert/strict');
const { runPassingCase, caseFile } = require('../support/libmpv-win32');

test('an h264 clip plays on screen with hwdec=d3d11va, in hardware or in software', (t) => {
  const { report } = runPassingCase(caseFile(__dirname, 'd3d11va-h264'));
  t.diagnostic(`hwdec-current ${JSON.stringify(report.hwdecCurrent)}, ${report.codec}, ${report.format}; ${JSON.stringify(report.shot)}`);
  assert.deepEqual([report.attached, report.loaded, report.hwdec], [true, 0, 'd3d11va']);
  assert.ok(report.shot.colours >= 100, `${report.shot.colours} colours inside`);
  assert.ok(['d3d11va', 'no'].includes(report.hwdecCurrent), `hwdec-current ${report.hwdecCurrent}`);
});
