'use strict';
// The real libmpv-2.dll: what libmpv makes of the add-on's fixed option set.
// Every row is read back from libmpv after attach, in a process of its own,
// with nothing set besides: a row that this libmpv refused or does not know
// (a build without Direct3D 11, D3D11VA or Lua) reads back as something
// else or as null.
const test = require('node:test');
const assert = require('node:assert/strict');
const { runPassingCase } = require('../support/libmpv-win32');

const FIXED_OPTIONS = {
  vo: 'gpu-next',
  'gpu-api': 'd3d11',
  hwdec: 'd3d11va',
  osc: 'no',
  'keep-open': 'yes',
  idle: 'yes',
  ao: 'wasapi',
  'audio-spdif': 'ac3,eac3,dts,dts-hd,truehd',
  'audio-exclusive': 'yes',
  'drag-and-drop': 'no',
  'taskbar-progress': 'no',
};

test('after attach libmpv holds every fixed option, and the child window as wid', (t) => {
  const result = runPassingCase(`
    const hostId = real.hostWindow();
    const player = new MpvPlayer({ onEvent() {} });
    const before = player.getProperty('vo');
    const attached = player.attach(host.handle(hostId), 10, 10, 320, 240);
    const names = ${JSON.stringify(Object.keys(FIXED_OPTIONS))};
    report({
      attached,
      before,
      values: Object.fromEntries(names.map((name) => [name, player.getProperty(name)])),
      wid: player.getProperty('wid'),
      children: host.children(hostId),
      version: player.getProperty('mpv-version'),
      ffmpeg: player.getProperty('ffmpeg-version'),
    });
    process.exit(0);
  `);
  const { report } = result;
  t.diagnostic(`${report.version}, FFmpeg ${report.ffmpeg}; ${result.ms} ms for the process`);
  assert.equal(report.attached, true);
  assert.equal(report.before, null, 'an uninitialised handle reads no property');
  assert.deepEqual(report.values, FIXED_OPTIONS);
  assert.equal(report.children.length, 1);
  assert.equal(report.wid, String(report.children[0]), 'libmpv draws into the child window');
});
