'use strict';
// A file dragged over the playing video, from outside the app, and dropped
// there: the host window's drop target takes it, at the point where it was
// dropped, as it takes a click there, and the player goes on with its own
// file. libmpv's video window has no drop target of its own (the fixed
// drag-and-drop=no, which the DLL's mpv honours for an embedded window).
const test = require('node:test');
const assert = require('node:assert/strict');
const { caseFile, runPassingCase } = require('../support/libmpv-win32');

const FILES = ['C:\\videos\\next film.mkv', 'C:\\videos\\trailer.mp4'];

test('files dropped over the video reach the host window, and the player plays on', (t) => {
  const { report } = runPassingCase(caseFile(__dirname, 'file-drop'), {
    env: { LUMERACK_CASE: JSON.stringify({ files: FILES, options: {} }) },
  });
  t.diagnostic(JSON.stringify(report));
  assert.equal(report.accepts, true, "the host's drop target is registered");
  assert.equal(report.drag.result, 'drop');
  assert.deepEqual(report.drops, [{ files: FILES, ...report.point }], 'the host took the files where they were dropped');
  assert.deepEqual(report.after, report.before, 'the player plays its own file on, its playlist as it was');
});
