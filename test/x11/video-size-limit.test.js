'use strict';
// The largest video window while the real libmpv plays into it: asked for
// more than 16384 on a side, by attach and by resize, the child window is
// 16384 by 16384 and the video goes on. Larger windows ended the process
// inside libmpv and Mesa's software renderer (a SIGSEGV on a llvmpipe
// thread at 32767 by 32767, Xlib's fatal IO error at 23170 by 23170). Each
// size is a process of its own, since the fault would end it; they run one
// after another, as a window of 16384 by 16384 takes about 1.3 GB here.
const test = require('node:test');
const assert = require('node:assert/strict');
const host = require('../../testkit/host-window');
const { runChild } = require('../support/child');

const skip = process.platform === 'win32' ? 'real libmpv: Linux only' : host.displaySkip();

const { LARGEST, OVERSIZED: SIZES } = require('../support/video-sizes');

// attach at size by size, play; resize to a small window and back to size
// by size, play on. Reports the child's geometry and libmpv's own idea of
// its window (osd-width, osd-height) after each, and the positions.
const playAt = (size) => `
  const { MpvPlayer } = require(process.env.TESTKIT + '/addon').load();
  const { attachedPlayer, waitFor } = require(process.env.TESTKIT + '/playback');
  const host = require(process.env.TESTKIT + '/host-window');
  const size = ${size};
  const position = (player) => Number(player.getProperty('time-pos'));
  const windowOf = (player, child) => ({
    child: host.geometry(child),
    libmpv: [player.getProperty('osd-width'), player.getProperty('osd-height')].map(Number),
  });
  const playsOn = (player, past) => waitFor(() => position(player) > past, { what: 'playback past ' + past + ' s', deadlineMs: 120000 });
  (async () => {
    const { player, hostId, attached } = attachedPlayer(MpvPlayer, { rect: [0, 0, size, size] });
    player.command('loadfile', 'av://lavfi:testsrc2=s=320x240:r=25:d=600');
    const [child] = host.children(hostId);
    await playsOn(player, 0.2);
    const afterAttach = windowOf(player, child);
    player.resize(0, 0, 200, 150);
    await waitFor(() => Number(player.getProperty('osd-width')) === 200, { what: 'libmpv at 200 wide' });
    const small = position(player);
    player.resize(5, 6, size, size);
    await waitFor(() => Number(player.getProperty('osd-width')) !== 200, { what: 'libmpv at the large size', deadlineMs: 120000 });
    await playsOn(player, small + 0.2);
    const afterResize = windowOf(player, child);
    console.log(JSON.stringify({ attached, afterAttach, afterResize, played: position(player) > small }));
    process.exit(0);
  })();
`;

test('asked for more than 16384 on a side, the child window is 16384 square and the video plays on', { skip }, (t) => {
  for (const [label, size] of Object.entries(SIZES)) {
    const result = runChild(playAt(size), { timeoutMs: 300_000 });
    assert.deepEqual([result.status, result.signal], [0, null], `${label}: the process lives; ${result.stderr}`);
    const report = JSON.parse(result.stdout);
    t.diagnostic(`${label}: ${JSON.stringify(report)}`);
    assert.equal(report.attached, true, label);
    assert.deepEqual(report.afterAttach, { child: { x: 0, y: 0, width: LARGEST, height: LARGEST }, libmpv: [LARGEST, LARGEST] }, `${label}: attach`);
    assert.deepEqual(report.afterResize, { child: { x: 5, y: 6, width: LARGEST, height: LARGEST }, libmpv: [LARGEST, LARGEST] }, `${label}: resize`);
    assert.equal(report.played, true, `${label}: the video played on after the resize`);
  }
});
