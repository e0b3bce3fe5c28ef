'use strict';
// What attach and resize ask of libmpv and of the window system, in order,
// against the libmpv double and real host windows.
const double = require('../../testkit/double');
const test = require('node:test');
const assert = require('node:assert/strict');
const addon = require('../../testkit/addon');
const host = require('../../testkit/host-window');
const { collect, collectUntil } = require('../../testkit/gc');

const { MpvPlayer } = addon.load();
const { FORMAT } = double;
const onEvent = () => {};

const HOST_STYLE = 0x10cf0000;
// Win32 windows carry style bits; X11 windows have none (host.styleSkip):
// there the style checks are skipped subtests, and the rest of each case
// runs as on Windows. A subtest runs the beforeEach hook, which resets the
// double, so each case checks styles last.
const styleCheck = (t, name, check) => t.test(name, { skip: host.styleSkip }, check);
// A host window with HOST_STYLE asked for; user32 adds bits of its own
// (WS_CLIPSIBLINGS), so compare against what the window really has.
function hostWindow(width, height) {
  const id = host.create(width, height, HOST_STYLE);
  return { id, style: host.style(id) };
}
const WS_CLIPCHILDREN = 0x02000000;
const CHILD_STYLE = 0x54000000;
const FIXED_OPTIONS = process.platform === 'win32'
  ? [['vo', 'gpu-next'], ['gpu-api', 'd3d11'], ['hwdec', 'd3d11va'], ['osc', 'no'], ['keep-open', 'yes'], ['idle', 'yes'],
    ['ao', 'wasapi'], ['audio-spdif', 'ac3,eac3,dts,dts-hd,truehd'], ['audio-exclusive', 'yes'],
    ['drag-and-drop', 'no'], ['taskbar-progress', 'no']]
  : [['vo', 'gpu-next'], ['gpu-api', 'auto'], ['gpu-context', 'x11egl'], ['hwdec', 'auto-safe'], ['osc', 'no'], ['keep-open', 'yes'], ['idle', 'yes'],
    ['ao', 'pipewire,pulse,alsa'], ['audio-exclusive', 'yes'],
    ['input-cursor', 'no'], ['window-dragging', 'no']];

const callsSince = (start) => double.calls().slice(start).map(({ fn, args }) => [fn, ...args]);

function newPlayer() {
  const player = new MpvPlayer({ onEvent });
  return { player, h: double.lastHandle(), logStart: double.calls().length };
}

test.beforeEach(() => double.reset());
test.after(() => collect());

test('attach gives libmpv the child as wid, initialises it, sets the fixed options, then the callback', async (t) => {
  const { id: hostId, style } = hostWindow(800, 600);
  const { player, logStart } = newPlayer();
  assert.equal(player.attach(host.handle(hostId), 10, 20, 300, 200), true);

  const [child] = host.children(hostId);
  assert.deepEqual(host.geometry(child), { x: 10, y: 20, width: 300, height: 200 });

  const calls = callsSince(logStart);
  assert.deepEqual(calls.slice(0, -1), [
    ['mpv_set_option', 'wid', FORMAT.INT64, String(child)],
    ['mpv_initialize'],
    ...FIXED_OPTIONS.map(([name, value]) => ['mpv_set_option_string', name, value]),
  ]);
  const [fn, callback, context] = calls.at(-1);
  assert.equal(fn, 'mpv_set_wakeup_callback');
  assert.ok(callback !== null && context !== null, 'a callback with the player as its context');
  await styleCheck(t, 'the child has WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, the host gains WS_CLIPCHILDREN', () => {
    assert.equal(host.style(child), CHILD_STYLE);
    assert.equal(host.style(hostId), (style | WS_CLIPCHILDREN) >>> 0);
  });
});

test('attach refuses what is not a handle, and changes nothing', async (t) => {
  const { id: hostId, style } = hostWindow(200, 200);
  const refused = {
    'no argument': [],
    'a string': [String(hostId)],
    'a number': [hostId],
    'a plain object': [{ length: 8 }],
    'a Buffer of 3 bytes': [host.handle(hostId).subarray(0, 3)],
  };
  // An X11 id fits in 4 bytes, and Electron gives 4 on Linux; an x64 HWND
  // takes 8, which is what Electron gives on Windows.
  if (process.platform === 'win32') {
    refused['a Buffer of 4 bytes'] = [host.handle(hostId).subarray(0, 4)];
    refused['a Buffer of 7 bytes'] = [host.handle(hostId).subarray(0, 7)];
  }
  const stylesAfter = [];
  for (const [label, args] of Object.entries(refused)) {
    const { player, logStart } = newPlayer();
    assert.equal(player.attach(...args, 0, 0, 50, 50), false, label);
    assert.deepEqual(callsSince(logStart), [], `${label}: no libmpv call`);
    assert.deepEqual(host.children(hostId), [], `${label}: no window`);
    stylesAfter.push([label, host.style(hostId)]);
    assert.equal(player.resize(0, 0, 10, 10), null);
  }
  await styleCheck(t, 'the host style untouched', () => {
    for (const [label, after] of stylesAfter) assert.equal(after, style, `${label}: host style untouched`);
  });
});

test('only the first 8 bytes of the Buffer are the handle', () => {
  const hostId = host.create(200, 200);
  const { player } = newPlayer();
  const sixteen = Buffer.concat([host.handle(hostId), Buffer.alloc(8, 0xff)]);
  assert.equal(player.attach(sixteen), true);
  assert.equal(host.children(hostId).length, 1);
});

test('on Linux a Buffer of 4 to 7 bytes holds a 32-bit X11 window id', { skip: process.platform === 'win32' && 'Windows takes 8 bytes' }, () => {
  const hostId = host.create(200, 200);
  const fourBytes = host.handle(hostId, 4);
  const cases = {
    '4 bytes, as Electron gives it': fourBytes,
    '7 bytes: bytes 4 to 6 are not read': Buffer.concat([fourBytes, Buffer.from([0xff, 0xff, 0xff])]),
  };
  for (const [label, handle] of Object.entries(cases)) {
    const { player, logStart } = newPlayer();
    assert.equal(player.attach(handle, 0, 0, 50, 50), true, label);
    const child = host.children(hostId).at(-1);
    assert.deepEqual(callsSince(logStart)[0], ['mpv_set_option', 'wid', FORMAT.INT64, String(child)], label);
  }
  const { player } = newPlayer();
  const wide = Buffer.from([...fourBytes, 1, 0, 0, 0]);
  assert.equal(player.attach(wide), false, 'an 8-byte id wider than 32 bits names no X11 window');
});

test('a null handle makes no window and leaves libmpv alone', () => {
  const { player, logStart } = newPlayer();
  assert.equal(player.attach(Buffer.alloc(8)), false);
  assert.deepEqual(callsSince(logStart), []);
  assert.equal(player.resize(1, 2, 3, 4), null);
});

test('a failed mpv_initialize leaves the window and wid, and nothing else', () => {
  const hostId = host.create(400, 300);
  double.setInitializeStatus(-1);
  const { player, logStart } = newPlayer();
  assert.equal(player.attach(host.handle(hostId), 0, 0, 100, 100), false);
  const [child] = host.children(hostId);
  assert.deepEqual(callsSince(logStart), [['mpv_set_option', 'wid', FORMAT.INT64, String(child)], ['mpv_initialize']]);
  player.resize(5, 6, 70, 80);
  assert.deepEqual(host.geometry(child), { x: 5, y: 6, width: 70, height: 80 }, 'resize still moves it');
});

test('a second attach after a successful one changes nothing and gives false', async (t) => {
  const { id: hostId } = hostWindow(400, 300);
  const { id: otherHost, style: otherStyle } = hostWindow(200, 200);
  const { player } = newPlayer();
  assert.equal(player.attach(host.handle(hostId), 0, 0, 100, 100), true);
  const [child] = host.children(hostId);
  const hostStyle = host.style(hostId);
  const afterFirst = double.calls().length;
  for (const [label, target] of [['the same host', hostId], ['another host', otherHost]]) {
    assert.equal(player.attach(host.handle(target), 1, 1, 10, 10), false, label);
    assert.equal(player.attach(host.handle(target), 'not a number'), false, `${label}: nothing is even converted`);
  }
  assert.deepEqual(callsSince(afterFirst), [], 'no libmpv call: wid stays the window the video is in');
  assert.deepEqual(host.children(hostId), [child], 'no new child window');
  assert.deepEqual(host.children(otherHost), []);
  player.resize(20, 30, 40, 50);
  assert.deepEqual(host.geometry(child), { x: 20, y: 30, width: 40, height: 50 }, 'resize still moves the video');
  await styleCheck(t, 'no style change on either host', () => {
    assert.equal(host.style(hostId), hostStyle);
    assert.equal(host.style(otherHost), otherStyle, 'no style change on the other host');
  });
});

// libmpv 0.35 marks its core initialised before the steps that can fail,
// and aborts the process on a second mpv_initialize.
test('after a failed mpv_initialize a later attach changes nothing', () => {
  const hostId = host.create(400, 300);
  double.setInitializeStatus(-1);
  const { player, logStart } = newPlayer();
  assert.equal(player.attach(host.handle(hostId), 0, 0, 100, 100), false);
  double.setInitializeStatus(0);
  const [child] = host.children(hostId);
  const afterFirst = double.calls().length;
  assert.equal(player.attach(host.handle(hostId), 0, 0, 60, 60), false);
  assert.deepEqual(callsSince(afterFirst), [], 'no second mpv_initialize');
  assert.deepEqual(host.children(hostId), [child]);
  assert.equal(callsSince(logStart).filter(([fn]) => fn === 'mpv_initialize').length, 1);
});

test('a rectangle value that is not a number counts as 0 and still throws', () => {
  for (const bad of [undefined, '10', null, 10n]) {
    const hostId = host.create(900, 700);
    const { player, logStart } = newPlayer();
    assert.throws(() => player.attach(host.handle(hostId), bad, 20, 800, 600), TypeError, String(bad));
    assert.deepEqual(host.geometry(host.children(hostId)[0]), { x: 0, y: 20, width: 800, height: 600 });
    assert.equal(callsSince(logStart).length, 2 + FIXED_OPTIONS.length + 1, 'the whole attach ran');
  }
});

test('a player without an mpv handle answers attach with false and makes no window', () => {
  const hostId = host.create(100, 100);
  double.failCreate(1);
  const player = new MpvPlayer({ onEvent });
  assert.equal(player.attach(host.handle(hostId)), false);
  assert.deepEqual(host.children(hostId), []);
});

test('the destructor terminates libmpv, destroys the child and leaves the host', async (t) => {
  const { id: hostId, style } = hostWindow(300, 300);
  let h;
  (() => {
    const { player, h: handle } = newPlayer();
    h = handle;
    player.attach(host.handle(hostId));
  })();
  assert.equal(host.children(hostId).length, 1);
  assert.ok(await collectUntil(() => double.liveHandles() === 0));
  host.sync();
  assert.deepEqual(host.children(hostId), []);
  assert.equal(host.exists(hostId), true);
  const terminations = double.calls().filter((c) => c.fn === 'mpv_terminate_destroy' && c.h === h);
  assert.equal(terminations.length, 1, 'exactly once');
  await styleCheck(t, 'the host keeps WS_CLIPCHILDREN', () => assert.equal(host.style(hostId), (style | WS_CLIPCHILDREN) >>> 0));
});

// On Windows libmpv's window is a child of ours on a thread of libmpv's own,
// and a parent destroyed first is how it is meant to go; on X11 libmpv must
// destroy its window itself before ours goes, or Xlib ends the process.
test('the child window goes before libmpv on Windows, after it on X11', async () => {
  const hostId = host.create(300, 300);
  let h;
  (() => {
    const { player, h: handle } = newPlayer();
    h = handle;
    player.attach(host.handle(hostId));
  })();
  assert.ok(await collectUntil(() => double.liveHandles() === 0));
  const [termination] = double.calls().filter((c) => c.fn === 'mpv_terminate_destroy' && c.h === h);
  assert.equal(termination.widExists, process.platform !== 'win32', 'the child window still existed as libmpv terminated');
  assert.deepEqual(host.children(hostId), [], 'and it is gone afterwards');
});

test('the destructor leaves alone a window that is no longer its child of the host', async () => {
  const hostId = host.create(300, 300);
  const elsewhere = host.create(300, 300);
  let child;
  (() => {
    const { player } = newPlayer();
    player.attach(host.handle(hostId));
    [child] = host.children(hostId);
    assert.equal(host.reparent(child, elsewhere), true);
  })();
  assert.ok(await collectUntil(() => double.liveHandles() === 0));
  host.sync();
  assert.equal(host.exists(child), true, 'a window the host gave to another parent is not ours to destroy');
  host.destroy(elsewhere);
});

test('a player that never attached is destroyed without touching windows', async () => {
  const hostId = host.create(100, 100);
  (() => newPlayer())();
  assert.ok(await collectUntil(() => double.liveHandles() === 0));
  assert.equal(host.exists(hostId), true);
  assert.deepEqual(double.calls().map((c) => c.fn), ['mpv_create', 'mpv_terminate_destroy']);
});
