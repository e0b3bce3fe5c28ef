'use strict';
// Sound through a real audio path with the real libmpv-2.dll: each clip of
// testkit/sound-media.js played with the add-on's own options (ao=wasapi,
// audio-exclusive=yes, audio-spdif for AC-3, E-AC-3, DTS, DTS-HD and TrueHD)
// through Wine's WASAPI and winepulse into the PulseAudio server that
// test-win.js starts, with the sink's monitor recorded while it plays.
// winepulse refuses exclusive mode for every format, and S/PDIF with it, as
// a Windows device does whose exclusive mode is off or taken: every clip
// must play in shared mode, decoded. Debian's libmpv plays the same table on
// Linux (test/x11/sound.test.js). Each clip in a node.exe of its own.
const test = require('node:test');
const assert = require('node:assert/strict');
const sound = require('../../testkit/sound-media');
const { runCase, caseFile, childOutput } = require('../support/libmpv-win32');

function playRow(row, options = {}) {
  const result = runCase(caseFile(__dirname, 'sound'), { env: { LUMERACK_SOUND_CASE: JSON.stringify({ file: row.file, options }) }, timeoutMs: 90_000 });
  return result.status === 0 && result.report ? result.report : { error: childOutput(result) };
}

test('every kind of sound track plays with the add-on\'s options where exclusive mode is refused: shared, decoded, at real pace, in sync, the tone in the sink', (t) => {
  const results = {};
  for (const [label, row] of Object.entries(sound.CASES)) results[label] = playRow(row);
  t.diagnostic(sound.describe(results));
  sound.checkSound(sound.CASES, results, assert, { ao: 'wasapi' });
  for (const [label, result] of Object.entries(results)) assert.equal(result.exclusive, 'yes', `${label}: audio-exclusive as the add-on sets it`);
});

test('shared mode asked for plays the same as exclusive mode refused', (t) => {
  const cases = { 'H.264 and AAC, audio-exclusive=no': sound.CASES['H.264 and AAC'] };
  const results = { 'H.264 and AAC, audio-exclusive=no': playRow(cases['H.264 and AAC, audio-exclusive=no'], { 'audio-exclusive': 'no' }) };
  t.diagnostic(sound.describe(results));
  sound.checkSound(cases, results, assert, { ao: 'wasapi' });
});
