'use strict';
// The self-check with the project's libmpv-2.dll under Wine: the report
// against what the test knows of the DLL and of Wine (mpv 0.40.0, Direct3D
// 11, software decoding, WASAPI's null device), and what goes wrong there
// in the report's problems.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { caseFile, runPassingCase } = require('../support/libmpv-win32');
const { checkReport } = require('../support/self-check-report');
const { UNCOMPRESSED } = require('../../lib/self_check_report');

const DLL_DIR = path.resolve(process.env.LUMERACK_MPV_LIBMPV_DIR);
// "ffmpeg 7:7.1.5-0+deb13u1 (trixie)": the upstream version the DLL was built from.
const FFMPEG = /^ffmpeg \d+:([\d.]+)-/m.exec(fs.readFileSync(path.join(DLL_DIR, 'versions.txt'), 'utf8'))[1];
const KNOWN = {
  libmpvPath: path.join(DLL_DIR, 'libmpv-2.dll'),
  mpvVersion: '0.40.0',
  ffmpegVersion: FFMPEG,
  gpuApi: 'd3d11',
  gpuContext: 'd3d11',
  // Under Wine libmpv cannot make D3D11VA's decoder textures.
  hwdec: { asked: 'd3d11va', current: 'no' },
};

// The add-on's own options, shared mode, a device that does not exist, and
// an H.264 file: what each shows in the report, beside what every report
// must say (checkReport).
const CASES = {
  // The run's PulseAudio server refuses exclusive mode, as many devices do:
  // the companion's DLL opens it in shared mode, and its log says so.
  "the add-on's options, exclusive mode refused": {
    check: (report, sections) => {
      assert.equal(report.audio.ao, 'wasapi', JSON.stringify(report.audio));
      assert.deepEqual([report.audio.mode, report.audio.exclusiveAsked, report.audio.exclusiveRefused], ['shared', true, true]);
      assert.deepEqual(sections, [], 'nothing wrong with the pattern');
    },
  },
  'shared mode': {
    properties: { 'audio-exclusive': 'no' },
    check: (report, sections) => {
      assert.equal(report.audio.ao, 'wasapi', 'WASAPI opens the device in shared mode');
      assert.deepEqual([report.audio.mode, report.audio.exclusiveRefused], ['shared', false]);
      assert.ok(report.audio.devices.some((name) => name.startsWith('wasapi/')), JSON.stringify(report.audio.devices));
      assert.deepEqual(sections, [], 'nothing wrong with the pattern in shared mode');
    },
  },
  'a device that does not exist': {
    properties: { 'audio-exclusive': 'no', 'audio-device': 'wasapi/{00000000-0000-0000-0000-000000000000}' },
    check: (report, sections) => {
      assert.equal(report.audio.ao, null);
      assert.deepEqual(sections, ['no-audio-output']);
    },
  },
  'an H.264 file, decoded in software': {
    properties: { 'audio-exclusive': 'no' },
    source: 'h264-aac.mp4',
    check: (report, sections) => {
      assert.equal(report.video.codec, 'h264');
      assert.equal(report.check.source, "the app's own", 'the report does not name the file');
      assert.deepEqual(sections, ['software-decoding-on-windows']);
    },
  },
};

test('the self-check under Wine: each field as the test knows it, and what is wrong in its problems', { timeout: 600_000 }, async (t) => {
  for (const [label, { properties, source, check }] of Object.entries(CASES)) {
    await t.test(label, () => {
      const { report: { selfCheck: report, mostColours } } = runPassingCase(caseFile(__dirname, 'self-check'), {
        env: { SELF_CHECK: JSON.stringify({ properties, source }) },
        timeoutMs: 120_000,
        label,
      });
      t.diagnostic(`${label}: ${JSON.stringify(report)}`);
      const sections = checkReport(report, KNOWN);
      assert.ok(mostColours >= 100, `the video showed in the rectangle (${mostColours} colours at most)`);
      if (!source) assert.ok(UNCOMPRESSED.includes(report.video.codec), `the pattern's format ${report.video.codec}`);
      check(report, sections);
    });
  }
});
