'use strict';
// Colour management with the real libmpv-2.dll: its libplacebo is built with
// LittleCMS, so an ICC profile (icc-profile, or icc-profile-auto's display
// profile on Windows) opens and the picture is converted to the display's
// colours. The profile is a real one, Adobe RGB (1998) from Debian's
// colord-data: sRGB's pure green lies inside that wider gamut, so on such a
// display it must be drawn less saturated than without the profile.
const test = require('node:test');
const assert = require('node:assert/strict');
const os = require('node:os');
const path = require('node:path');
const { ICC_PROFILE } = require('../../scripts/lib/libmpv-win-dll');
const { runPassingCase, caseFile } = require('../support/libmpv-win32');

const channels = (hex) => [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16));

function playGreen(profile) {
  const log = path.join(os.tmpdir(), `lumerack-icc-${process.pid}-${profile ? 'profile' : 'none'}.txt`);
  return runPassingCase(caseFile(__dirname, 'icc-profile'), { env: { LUMERACK_ICC_CASE: JSON.stringify({ profile, log }) } }).report;
}

test('an ICC profile opens through LittleCMS and changes the colours drawn; none, and nothing about LittleCMS is missing', (t) => {
  const plain = playGreen(null);
  const managed = playGreen(ICC_PROFILE.name);
  t.diagnostic(JSON.stringify({ plain, managed }));
  assert.deepEqual(plain.errors, [], 'no error about colour management without a profile');
  assert.deepEqual(managed.errors, [], 'no error about colour management with the profile');
  assert.ok(managed.colourLines.some((line) => line.includes('Opened ICC profile')), 'libplacebo opened the profile');
  const [r, g, b] = channels(plain.centre);
  assert.ok(g > 200 && r < 60 && b < 60, `without a profile, green is drawn as it is: #${plain.centre}`);
  const [mr, mg] = channels(managed.centre);
  assert.ok(mg > 150 && mr > r + 40, `with the Adobe RGB profile, the green is drawn less saturated: #${managed.centre} against #${plain.centre}`);
});
