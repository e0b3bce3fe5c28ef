'use strict';
// The package's playback check, shared by the package tests of each Linux
// machine they run on: an installed package plays a green clip into an X11
// host window, inside the rectangle it was given and nowhere else.
const assert = require('node:assert/strict');
const host = require('../../testkit/host-window');
const { waitFor, attachedPlayer, makeMedia, probe } = require('../../testkit/playback');

async function playsGreenClipIntoHostWindow(t, MpvPlayer) {
  const media = makeMedia([{ name: 'green.mp4', args: ['-f', 'lavfi', '-i', 'color=c=0x00ff00:s=160x120:r=25:d=3', '-c:v', 'libx264', '-pix_fmt', 'yuv420p'] }]);
  t.after(media.remove);
  const [clip] = media.files;
  const expected = probe(clip);
  const MAGENTA = 0xff00ff;
  const rect = { x: 40, y: 30, width: 160, height: 120 };
  const { player, hostId } = attachedPlayer(MpvPlayer, { host: { width: 320, height: 240, colour: MAGENTA }, rect: Object.values(rect) });
  assert.equal(player.command('loadfile', clip), 0);
  await waitFor(() => player.getProperty('path') === clip && player.getProperty('width'), { what: 'the clip to load' });
  const duration = Number(await waitFor(() => player.getProperty('duration'), { what: 'its duration' }));
  assert.deepEqual([Number(player.getProperty('width')), Number(player.getProperty('height'))], [expected.width, expected.height]);
  assert.ok(Math.abs(duration - expected.duration) < 0.05, `duration ${duration}, ffprobe says ${expected.duration}`);

  const isGreen = (rgb) => ((rgb >> 8) & 0xff) > 180 && (rgb >> 16) < 70 && (rgb & 0xff) < 70;
  const centre = [rect.x + rect.width / 2, rect.y + rect.height / 2];
  const image = await waitFor(() => {
    const shot = host.pixels(hostId, 0, 0, 320, 240);
    return shot && isGreen(host.pixelAt(shot, ...centre)) && shot;
  }, { what: 'green video in the host window' });
  assert.equal(host.pixelAt(image, 10, 10), MAGENTA, 'the host outside the video rectangle');
  return player;
}

module.exports = { playsGreenClipIntoHostWindow };
