'use strict';
// The real libmpv-2.dll drawing through vo gpu-next on Direct3D 11 into the
// add-on's child window, read back from the screen: the test pattern inside
// the player's rectangle, the host's own colour around it, before and after
// resize. Each case is a process of its own.
const test = require('node:test');
const assert = require('node:assert/strict');
const { runCase, childOutput } = require('../support/libmpv_win32');

// Fewer distinct colours than this inside the rectangle is not the test
// pattern (a blank or single-colour window has one or two).
const PATTERN_COLOURS = 100;

test('the test pattern plays inside the player\'s rectangle through D3D11, the host\'s colour around it', (t) => {
  const result = runCase(`
    (async () => {
      const started = Date.now();
      const hostId = real.hostWindow(480, 360);
      const rect = { x: 60, y: 40, width: 320, height: 240 };
      const { player, attached, loaded } = real.startPlayer(MpvPlayer, hostId, rect);
      await real.playing(player);
      const first = await real.videoOver(hostId, rect);
      const firstMs = Date.now() - started;
      const position = Number(player.getProperty('time-pos'));
      await real.playing(player, position + 0.5);
      const second = await real.videoOver(hostId, rect);
      const figures = ({ image, ...rest }) => rest;
      report({
        attached, loaded, firstMs,
        vo: player.getProperty('current-vo'),
        gpuApi: player.getProperty('gpu-api'),
        context: player.getProperty('current-gpu-context'),
        first: figures(first), second: figures(second),
        changed: real.changedInside(first.image, second.image, rect),
        pixels: rect.width * rect.height,
      });
      process.exit(0);
    })();
  `);
  assert.equal(result.status, 0, childOutput(result));
  const { report } = result;
  t.diagnostic(`first frame on screen ${report.firstMs} ms after the host window; ${JSON.stringify(report)}`);
  assert.deepEqual([report.attached, report.loaded], [true, 0]);
  assert.equal(report.vo, 'gpu-next');
  for (const which of ['first', 'second']) {
    assert.ok(report[which].colours >= PATTERN_COLOURS, `${which} shot: ${report[which].colours} colours inside`);
    assert.equal(report[which].foreignOutside, 0, `${which} shot: all ${report[which].outside} pixels outside are the host's`);
  }
  assert.ok(report.changed > report.pixels / 100, `the picture moves: ${report.changed} of ${report.pixels} pixels changed`);
});

// libmpv follows the add-on's child window with a window of its own, which
// it sizes from a WH_CALLWNDPROC hook on the host's thread (the thread that
// made the child window). Each case reports libmpv's window and the screen
// after a first and a second resize; `pumpFirst` has the host's thread
// handle its messages between the start of playback and the first resize,
// as an app's message loop does all the time.
const RESIZE = `
  const { setTimeout: sleep } = require('node:timers/promises');
  const { waitFor } = require(process.env.SUPPORT + '/playback');
  const sameSize = (geometry, rect) => geometry !== null && geometry.width === rect.width && geometry.height === rect.height;
  // What one resize did: libmpv's window, and how much of the new
  // rectangle video covers, once libmpv's window has the new size or a
  // second has passed.
  async function resizeTo(player, hostId, rect) {
    const mpvWindow = real.libmpvWindow(hostId);
    const started = Date.now();
    player.resize(rect.x, rect.y, rect.width, rect.height);
    const followed = await waitFor(() => sameSize(host.geometry(mpvWindow), rect) || Date.now() - started > 1000, { what: 'a second' });
    await sleep(300);
    return {
      followedMs: sameSize(host.geometry(mpvWindow), rect) ? Date.now() - started - 300 : null,
      mpvWindow: host.geometry(mpvWindow),
      child: host.geometry(host.children(hostId)[0]),
      covered: real.coveredPercent(real.screenOf(hostId), rect),
    };
  }
  async function resizeCase(pumpFirst) {
    const hostId = real.hostWindow(480, 360);
    const first = { x: 20, y: 20, width: 160, height: 120 };
    const { player } = real.startPlayer(MpvPlayer, hostId, first);
    await real.playing(player);
    await real.videoOver(hostId, first, { pump: pumpFirst });
    const before = host.geometry(real.libmpvWindow(hostId));
    const second = { x: 200, y: 100, width: 240, height: 180 };
    const third = { x: 40, y: 150, width: 320, height: 200 };
    const firstResize = await resizeTo(player, hostId, second);
    const secondResize = await resizeTo(player, hostId, third);
    const { image, ...settled } = await real.videoOver(hostId, third);
    report({ before, firstResize, secondResize, settled, rects: { first, second, third } });
    process.exit(0);
  }
`;

test('after resize the test pattern fills the new rectangle, the host\'s colour around it', (t) => {
  const cases = {
    'the host\'s thread idle from attach to the first resize': false,
    'the host\'s messages handled before the first resize': true,
  };
  for (const [label, pumpFirst] of Object.entries(cases)) {
    const result = runCase(`${RESIZE} resizeCase(${pumpFirst});`);
    assert.equal(result.status, 0, `${label}: ${childOutput(result)}`);
    const { report } = result;
    const { second, third } = report.rects;
    t.diagnostic(`${label}: first resize ${JSON.stringify(report.firstResize)}; second ${JSON.stringify(report.secondResize)}`);
    assert.deepEqual(report.before, { x: 0, y: 0, width: 160, height: 120 }, `${label}: libmpv's window fills the child`);
    assert.deepEqual(report.firstResize.child, second, `${label}: the child window moved`);
    assert.deepEqual(report.secondResize.child, third, `${label}: the child window moved again`);
    assert.deepEqual(report.secondResize.mpvWindow, { x: 0, y: 0, width: third.width, height: third.height }, `${label}: libmpv's window follows the second resize`);
    assert.ok(report.settled.colours >= PATTERN_COLOURS, `${label}: ${report.settled.colours} colours inside`);
    assert.equal(report.settled.foreignOutside, 0, `${label}: the host's colour all around`);
  }
});

// libmpv reads "wid" only as its video output starts, so the add-on makes
// no second child window: the video stays where it was, and resize still
// moves it.
test('a second attach gives false and leaves the video where it plays', (t) => {
  const result = runCase(`
    (async () => {
      const hostId = real.hostWindow(480, 360);
      const rect = { x: 0, y: 0, width: 160, height: 120 };
      const { player } = real.startPlayer(MpvPlayer, hostId, rect);
      await real.playing(player);
      await real.videoOver(hostId, rect);
      const children = host.children(hostId);
      const again = player.attach(host.handle(hostId), 200, 200, 100, 100);
      const { image, ...stillThere } = await real.videoOver(hostId, rect);
      const moved = { x: 240, y: 180, width: 160, height: 120 };
      player.resize(moved.x, moved.y, moved.width, moved.height);
      host.sync();
      player.resize(moved.x, moved.y, moved.width, moved.height);
      const { image: _, ...afterResize } = await real.videoOver(hostId, moved);
      report({ again, childrenBefore: children, childrenAfter: host.children(hostId), stillThere, afterResize, position: Number(player.getProperty('time-pos')) });
      process.exit(0);
    })();
  `);
  assert.equal(result.status, 0, childOutput(result));
  const { report } = result;
  t.diagnostic(JSON.stringify(report));
  assert.equal(report.again, false);
  assert.deepEqual(report.childrenAfter, report.childrenBefore, 'no second child window');
  assert.ok(report.stillThere.colours >= PATTERN_COLOURS && report.stillThere.foreignOutside === 0, 'the video plays on over the first rectangle');
  assert.ok(report.afterResize.colours >= PATTERN_COLOURS && report.afterResize.foreignOutside === 0, 'and follows resize');
});
