'use strict';
// The root window (X11) or the desktop window (GetDesktopWindow() on
// Windows) as the host: a host like any other. attach makes the child in
// it, and collecting the player destroys that child at once, rather than
// taking it for a window whose host has gone (which on X11 waits up to a
// second for libmpv to notice, and leaves the child behind).
const double = require('../../testkit/double');
const test = require('node:test');
const assert = require('node:assert/strict');
const addon = require('../../testkit/addon');
const host = require('../../testkit/host-window');
const { FORMAT } = double;
const { collect, collectUntil } = require('../../testkit/gc');

const { MpvPlayer } = addon.load();
const onEvent = () => {};

test.beforeEach(() => double.reset());
test.after(() => collect());

// The child window libmpv was given, from the double's log.
function widSince(start) {
  const wid = double.calls().slice(start).find((c) => c.fn === 'mpv_set_option' && c.args[0] === 'wid');
  assert.equal(wid.args[1], FORMAT.INT64);
  return Number(wid.args[2]);
}

// A player attached to `hostId` that the double takes for one with a video
// output (current-vo set), as a playing player has: the teardown then
// waits for libmpv's shutdown if it finds its child window gone. Made and
// dropped inside a function, so that nothing keeps it.
function attachAndDrop(hostId) {
  const start = double.calls().length;
  const player = new MpvPlayer({ onEvent });
  assert.equal(player.attach(host.handle(hostId), 10, 20, 64, 48), true);
  assert.equal(player.setProperty('current-vo', 'gpu-next'), 0);
  return widSince(start);
}

const teardownCalls = (start) => double.calls().slice(start).map((c) => [c.fn, ...c.args]);
const lostWindowWaits = (calls) => calls.filter(([fn, name]) => fn === 'mpv_wait_event' || (fn === 'mpv_get_property' && name === 'current-vo'));

const WS_CLIPCHILDREN = 0x02000000;

test('the root window as host: the child is made in it and destroyed with the player, with no wait', async (t) => {
  const root = host.root();
  const rootStyle = host.style(root);
  const child = attachAndDrop(root);
  host.sync();
  assert.equal(host.exists(child), true);
  assert.ok(host.children(root).includes(child), 'a child of the root');
  assert.deepEqual(host.geometry(child), { x: 10, y: 20, width: 64, height: 48 });

  const dropped = double.calls().length;
  assert.ok(await collectUntil(() => double.liveHandles() === 0), 'the player was collected');
  host.sync();
  assert.equal(host.exists(child), false, 'the child window went with the player');
  assert.equal(host.exists(root), true);
  const calls = teardownCalls(dropped);
  assert.deepEqual(lostWindowWaits(calls), [], 'no wait for a lost window');
  assert.ok(calls.some(([fn]) => fn === 'mpv_terminate_destroy'));
  // The desktop window clips its children already (WS_CLIPCHILDREN is
  // among its style bits), so attach's change to the host changes nothing.
  await t.test('the desktop window keeps its style bits', { skip: host.styleSkip }, () => {
    assert.equal(host.style(root), (rootStyle | WS_CLIPCHILDREN) >>> 0);
    assert.equal(host.style(root), rootStyle, 'WS_CLIPCHILDREN was among them');
  });
});

// The contrast that the root case must not fall into: a host destroyed
// before its player (on X11 the teardown then waits for libmpv).
test('a host destroyed before its player: the child went with it, and the root case stays apart', async () => {
  const hostId = host.create(100, 100);
  const child = attachAndDrop(hostId);
  host.destroy(hostId);
  host.sync();
  const dropped = double.calls().length;
  assert.ok(await collectUntil(() => double.liveHandles() === 0));
  assert.equal(host.exists(child), false);
  const waits = lostWindowWaits(teardownCalls(dropped));
  if (process.platform === 'win32') assert.deepEqual(waits, [], 'Windows destroys the window first and waits for nothing');
  else assert.ok(waits.length > 0, 'X11 asks for the video output and waits for libmpv to notice');
});
