'use strict';
// A playing player resized three times: libmpv's window and the video after
// each, and once more after the host's thread has taken its messages
// (video.test.js says why).
const { MpvPlayer, real, host, report } = require('../../support/real-case');
const { waitFor } = require('../../../testkit/playback');
const sameSize = (geometry, rect) => geometry !== null && geometry.width === rect.width && geometry.height === rect.height;
// Polls `read` until `done` holds for its value or `deadlineMs` has
// passed, and returns the last value.
async function lastRead(read, done, deadlineMs) {
  const started = Date.now();
  let value;
  await waitFor(() => done((value = read())) || Date.now() - started > deadlineMs, { what: 'a deadline' });
  return { value, ms: Date.now() - started };
}
// libmpv's window once it has the size of `rect`, or after 5 s.
async function libmpvWindowAfter(hostId, rect) {
  const mpvWindow = real.libmpvWindow(hostId);
  const { value: geometry, ms } = await lastRead(() => host.geometry(mpvWindow), (g) => sameSize(g, rect), 5000);
  return { ...geometry, followedMs: sameSize(geometry, rect) ? ms : null };
}
// What video covers of `rect` once it covers all of it, or after 5 s.
const coveredAfter = async (hostId, rect) =>
  (await lastRead(() => real.coveredPercent(real.screenOf(hostId), rect), (covered) => covered > 99, 5000)).value;
(async () => {
  const hostId = real.hostWindow(480, 360);
  const rects = [
    { x: 20, y: 20, width: 160, height: 120 },
    { x: 200, y: 100, width: 240, height: 180 },
    { x: 40, y: 60, width: 320, height: 240 },
    { x: 100, y: 80, width: 280, height: 210 },
  ];
  const { player } = real.startPlayer(MpvPlayer, hostId, rects[0]);
  await real.playing(player);
  const before = host.geometry(real.libmpvWindow(hostId));
  const resizes = [];
  for (const rect of rects.slice(1)) {
    player.resize(rect.x, rect.y, rect.width, rect.height);
    const mpvWindow = await libmpvWindowAfter(hostId, rect);
    // Video over the new rectangle once libmpv has drawn into its new size.
    const covered = await coveredAfter(hostId, rect);
    resizes.push({ child: host.geometry(host.children(hostId)[0]), mpvWindow, covered });
  }
  const last = rects[rects.length - 1];
  host.sync();
  const afterMessages = await libmpvWindowAfter(hostId, last);
  // Under Wine, libmpv's window draws for a moment beyond the child's new
  // rectangle (at the child's new corner with its old size) before it
  // follows, and nothing makes the host paint there again: a repaint
  // leaves the video only where a window shows it now.
  const strayOutside = real.measure(real.screenOf(hostId), last).foreignOutside;
  host.repaint(hostId);
  const { image, ...settled } = await real.videoOver(hostId, last);
  report({ rects, before, resizes, afterMessages, strayOutside, settled });
  process.exit(0);
})();
