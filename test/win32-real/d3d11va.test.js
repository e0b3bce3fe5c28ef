'use strict';
// The fixed hwdec=d3d11va with the real libmpv-2.dll on an h264 clip. Where
// the Direct3D 11 device has no video decoder for it (Wine has none),
// libmpv decodes in software instead: the video plays either way, and
// hwdec-current says which it took.
const test = require('node:test');
const assert = require('node:assert/strict');
const { runPassingCase } = require('../support/libmpv-win32');

test('an h264 clip plays on screen with hwdec=d3d11va, in hardware or in software', (t) => {
  const { report } = runPassingCase(`
    (async () => {
      const hostId = real.hostWindow(480, 360);
      const rect = { x: 80, y: 60, width: 320, height: 240 };
      const { player, attached, loaded } = real.startPlayer(MpvPlayer, hostId, rect, {
        source: real.mediaFile('h264-aac.mp4'),
        // The clip has a sound track; keep the audio output out of this case.
        options: { ao: 'null' },
      });
      await real.playing(player, 0.5);
      const { image, ...shot } = await real.videoOver(hostId, rect);
      report({
        attached, loaded, shot,
        hwdec: player.getProperty('hwdec'),
        hwdecCurrent: player.getProperty('hwdec-current'),
        codec: player.getProperty('video-codec'),
        format: player.getProperty('video-params/hw-pixelformat') ?? player.getProperty('video-params/pixelformat'),
      });
      process.exit(0);
    })();
  `);
  t.diagnostic(`hwdec-current ${JSON.stringify(report.hwdecCurrent)}, ${report.codec}, ${report.format}; ${JSON.stringify(report.shot)}`);
  assert.deepEqual([report.attached, report.loaded, report.hwdec], [true, 0, 'd3d11va']);
  assert.ok(report.shot.colours >= 100, `${report.shot.colours} colours inside`);
  assert.ok(['d3d11va', 'no'].includes(report.hwdecCurrent), `hwdec-current ${report.hwdecCurrent}`);
});
