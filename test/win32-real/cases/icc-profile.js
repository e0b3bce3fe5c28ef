'use strict';
// A pure green picture played with the add-on's own options, with the ICC
// profile LUMERACK_ICC_CASE names (`profile`, a file of the media folder, or
// none), and libmpv's log written to `log`: reports the colour at the
// rectangle's centre once video shows, and the log's lines about colour
// management. LUMERACK_ICC_CASE: { profile, log }.
const fs = require('node:fs');
const { MpvPlayer, real, host, report } = require('../../support/real-case');
const { waitFor } = require('../../../testkit/playback');

const { profile, log } = JSON.parse(process.env.LUMERACK_ICC_CASE);
const GREEN = 'av://lavfi:color=c=0x00ff00:s=320x240:r=25:d=60';
const RECT = { x: 0, y: 0, width: 320, height: 240 };

(async () => {
  const hostId = real.hostWindow(320, 240);
  const player = new MpvPlayer({ onEvent() {} });
  player.attach(host.handle(hostId), RECT.x, RECT.y, RECT.width, RECT.height);
  player.setProperty('log-file', log);
  if (profile) player.setProperty('icc-profile', real.mediaFile(profile));
  player.command('loadfile', GREEN);
  const centre = await waitFor(() => {
    host.sync();
    const rgb = host.pixelAt(real.screenOf(hostId), RECT.width / 2, RECT.height / 2);
    return rgb !== real.HOST_COLOUR && rgb !== 0 && Number(player.getProperty('time-pos')) > 0.5 && rgb;
  }, { what: 'the green picture on screen' });
  // Another log file (none) closes this one, with all written to it. (No
  // stop: under Wine a read while the video output closes can wait for
  // ever, see docs/testing.md.)
  player.setProperty('log-file', '');
  const lines = fs.readFileSync(log, 'utf8').split(/\r?\n/);
  report({
    centre: centre.toString(16).padStart(6, '0'),
    colourLines: lines.filter((line) => /icc|littlecms|lcms/i.test(line)).map((line) => line.replace(/^\[\s*[\d.]+\]/, '').trim()),
    errors: lines.filter((line) => /\]\[[ef]\]/.test(line) && /icc|littlecms|lcms|3dlut/i.test(line)),
  });
  process.exit(0);
})();
