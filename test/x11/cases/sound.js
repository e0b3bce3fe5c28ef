'use strict';
// One clip of testkit/sound-media.js played with the add-on's own options
// (only gpu-sw on top, for Xvfb's software OpenGL, and LUMERACK_SOUND_CASE's
// `options`), listened to on the tests' PulseAudio sink, whose address
// PULSE_SERVER gives. LUMERACK_SOUND_CASE: { file, options, deadlineMs }.
const { MpvPlayer } = require('../../../testkit/addon').load();
const hostWindow = require('../../../testkit/host-window');
const sound = require('../../../testkit/sound-media');
const { waitFor } = require('../../../testkit/playback');

const { file, options = {}, deadlineMs } = JSON.parse(process.env.LUMERACK_SOUND_CASE);

(async () => {
  const hostId = hostWindow.create(320, 240, 0, 0);
  const player = new MpvPlayer({ onEvent() {} });
  player.attach(hostWindow.handle(hostId), 0, 0, 320, 240);
  player.setProperty('gpu-sw', 'yes');
  for (const [name, value] of Object.entries(options)) player.setProperty(name, value);
  console.log(JSON.stringify(await sound.playAndListen(player, file, { waitFor, deadlineMs })));
  process.exit(0);
})();
