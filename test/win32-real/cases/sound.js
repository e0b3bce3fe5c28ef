'use strict';
// One clip of testkit/sound-media.js played with the add-on's own options
// (and those of LUMERACK_SOUND_CASE's `options`, set after attach), listened
// to on the tests' PulseAudio sink through the recorder that test-win.js
// serves. LUMERACK_SOUND_CASE: { file, options }.
const { MpvPlayer, real, host, report } = require('../../support/real-case');
const sound = require('../../../testkit/sound-media');
const { waitFor } = require('../../../testkit/playback');

const { file, options = {} } = JSON.parse(process.env.LUMERACK_SOUND_CASE);

(async () => {
  const player = new MpvPlayer({ onEvent() {} });
  player.attach(host.handle(real.hostWindow(320, 240)), 0, 0, 320, 240);
  for (const [name, value] of Object.entries(options)) player.setProperty(name, value);
  report(await sound.playAndListen(player, real.mediaFile(file), { waitFor }));
  process.exit(0);
})();
