'use strict';
// The largest video window with the real libmpv-2.dll drawing through
// Direct3D 11: asked for more than 16384 on a side (Direct3D 11's largest
// texture at feature level 11), by attach and by resize, the child window
// is 16384 by 16384, libmpv's own window follows it, and the video plays
// on. Each size is a process of its own, since a fault would end it.
const test = require('node:test');
const assert = require('node:assert/strict');
const { runCase, childOutput } = require('../support/libmpv-win32');

const { LARGEST, OVERSIZED: SIZES } = require('../support/video-sizes');

// attach at size by size and play; resize to a small window and back to
// size by size and play on. Reports the add-on's child window and libmpv's
// window inside it after each, and whether the position moved on.
const playAt = (size) => `
  const { waitFor } = require(process.env.TESTKIT + '/playback');
  const size = ${size};
  const position = (player) => Number(player.getProperty('time-pos'));
  const windowsOf = (hostId) => {
    const [child] = host.children(hostId);
    return { child: host.geometry(child), libmpv: host.geometry(real.libmpvWindow(hostId)) };
  };
  const libmpvWindowIs = (hostId, width, height) => waitFor(() => {
    const geometry = host.geometry(real.libmpvWindow(hostId));
    return geometry !== null && geometry.width === width && geometry.height === height;
  }, { what: 'libmpv\\'s window at ' + width + ' x ' + height, deadlineMs: 120000 });
  (async () => {
    const hostId = real.hostWindow(320, 240);
    const { player, attached } = real.startPlayer(MpvPlayer, hostId, { x: 0, y: 0, width: size, height: size });
    await real.playing(player);
    await libmpvWindowIs(hostId, ${LARGEST}, ${LARGEST});
    const afterAttach = windowsOf(hostId);
    player.resize(0, 0, 200, 150);
    await libmpvWindowIs(hostId, 200, 150);
    const small = position(player);
    player.resize(5, 6, size, size);
    await libmpvWindowIs(hostId, ${LARGEST}, ${LARGEST});
    await waitFor(() => position(player) > small + 0.2, { what: 'playback after the resize', deadlineMs: 120000 });
    const afterResize = windowsOf(hostId);
    report({ attached, afterAttach, afterResize, played: position(player) > small });
    process.exit(0);
  })();
`;

const square = (x, y, side) => ({ x, y, width: side, height: side });

test('asked for more than 16384 on a side, the child window is 16384 square and the video plays on', (t) => {
  for (const [label, size] of Object.entries(SIZES)) {
    const result = runCase(playAt(size), { timeoutMs: 300_000 });
    assert.equal(result.status, 0, `${label}: the process lives; ${childOutput(result)}`);
    const { report } = result;
    t.diagnostic(`${label}: ${JSON.stringify(report)} in ${result.ms} ms`);
    assert.equal(report.attached, true, label);
    assert.deepEqual(report.afterAttach, { child: square(0, 0, LARGEST), libmpv: square(0, 0, LARGEST) }, `${label}: attach`);
    assert.deepEqual(report.afterResize.child, square(5, 6, LARGEST), `${label}: resize`);
    assert.deepEqual(report.afterResize.libmpv, square(0, 0, LARGEST), `${label}: libmpv's window fills the child`);
    assert.equal(report.played, true, `${label}: the video played on after the resize`);
  }
});
