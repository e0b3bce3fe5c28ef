'use strict';
// The fixed ao=wasapi with audio-exclusive=yes, with the real libmpv-2.dll.
// Under Wine, WASAPI is Wine's, over ALSA; the Wine root's ALSA default is
// a null device. Whether the exclusive stream opens depends on the device:
// current-ao says whether an audio output runs, and the clip plays on in
// either case (libmpv goes on without sound when no output opens).
const test = require('node:test');
const assert = require('node:assert/strict');
const { runPassingCase } = require('../support/libmpv-win32');

const MODES = {
  'exclusive (the add-on\'s own)': {},
  shared: { 'audio-exclusive': 'no' },
};

test('WASAPI in exclusive and in shared mode: what opens, and playback goes on', (t) => {
  const results = {};
  for (const [label, options] of Object.entries(MODES)) {
    const result = runPassingCase(`
      (async () => {
        const { player } = real.startPlayer(MpvPlayer, real.hostWindow(), { x: 0, y: 0, width: 320, height: 240 }, {
          source: real.mediaFile('h264-aac.mp4'),
          options: ${JSON.stringify(options)},
        });
        await real.playing(player, 1);
        report({
          exclusive: player.getProperty('audio-exclusive'),
          ao: player.getProperty('current-ao'),
          device: player.getProperty('audio-device'),
          devices: JSON.parse(player.getProperty('audio-device-list') ?? '[]').map((d) => d.name),
          params: player.getProperty('audio-out-params'),
          position: Number(player.getProperty('time-pos')),
        });
        process.exit(0);
      })();
    `, { label });
    results[label] = result.report;
    t.diagnostic(`${label}: ${JSON.stringify(result.report)}`);
  }
  for (const [label, report] of Object.entries(results)) {
    assert.ok(report.position >= 1, `${label}: played to ${report.position} s`);
    assert.ok(report.ao === null || report.ao === 'wasapi', `${label}: current-ao ${report.ao}`);
  }
  const exclusive = results['exclusive (the add-on\'s own)'];
  assert.equal(exclusive.exclusive, 'yes');
  assert.equal(results.shared.exclusive, 'no');
  // There is a device: a stream on it opens, so what exclusive mode does
  // with it is down to exclusive mode.
  assert.equal(results.shared.ao, 'wasapi', 'WASAPI opens the device in shared mode');
  assert.ok(results.shared.devices.some((name) => name.startsWith('wasapi/')), 'WASAPI lists a device');
});
