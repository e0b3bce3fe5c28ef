'use strict';
// The app's code with sound: the package (PACKAGE) required from the
// project installed for Windows, a player attached to a host window with the
// add-on's own options only (gpu-sw aside, for llvmpipe), and SOUND_CLIP
// played and listened to on the tests' PulseAudio sink (testkit/sound-media.js
// says what it reports).
const report = {};
(async () => {
  try {
    const modules = require('../../../testkit/modules_win32');
    const host = require('../../../testkit/host-window');
    const real = require('../../support/libmpv-win32');
    const sound = require('../../../testkit/sound-media');
    const { waitFor } = require('../../../testkit/playback');
    const { MpvPlayer } = require(process.env.PACKAGE);
    const player = new MpvPlayer({ onEvent() {} });
    player.attach(host.handle(real.hostWindow(320, 240)), 0, 0, 320, 240);
    player.setProperty('gpu-sw', 'yes');
    Object.assign(report, await sound.playAndListen(player, process.env.SOUND_CLIP, { waitFor }));
    report.libmpv = modules.moduleFileName('libmpv-2.dll');
    report.spdif = player.getProperty('audio-spdif');
  } catch (error) {
    report.error = error.stack;
  }
  console.log(JSON.stringify(report));
  process.exit(0);
})();
