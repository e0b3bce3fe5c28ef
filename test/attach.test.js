'use strict';
// What attach and resize ask of libmpv and of the window system, in order,
// against the libmpv double and real host windows.
const double = require('./support/double');
const test = require('node:test');
const assert = require('node:assert/strict');
const addon = require('./support/addon');
const host = require('./support/host_window');
const { collect, collectUntil } = require('./support/gc');

const { MpvPlayer } = addon.load();
const { FORMAT } = double;
const onEvent = () => {};

const HOST_STYLE = 0x10cf0000;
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
    ['ao', 'wasapi'], ['audio-spdif', 'ac3,eac3,dts,dts-hd,truehd'], ['audio-exclusive', 'yes']]
  : [['vo', 'gpu-next'], ['gpu-api', 'auto'], ['hwdec', 'auto-safe'], ['osc', 'no'], ['keep-open', 'yes'], ['idle', 'yes'],
    ['ao', 'pipewire,pulse,alsa'], ['audio-spdif', 'ac3,eac3,dts,dts-hd,truehd'], ['audio-exclusive', 'yes']];

const callsSince = (start) => double.calls().slice(start).map(({ fn, args }) => [fn, ...args]);

function newPlayer() {
  const player = new MpvPlayer({ onEvent });
  return { player, h: double.lastHandle(), logStart: double.calls().length };
}

test.beforeEach(() => double.reset());
test.after(() => collect());

test('attach gives libmpv the child as wid, initialises it, sets the fixed options, then the callback', () => {
  const { id: hostId, style } = hostWindow(800, 600);
  const { player, logStart } = newPlayer();
  assert.equal(player.attach(host.handle(hostId), 10, 20, 300, 200), true);

  const [child] = host.children(hostId);
  assert.deepEqual(host.geometry(child), { x: 10, y: 20, width: 300, height: 200 });
  assert.equal(host.style(child), CHILD_STYLE);
  assert.equal(host.style(hostId), (style | WS_CLIPCHILDREN) >>> 0);

  const calls = callsSince(logStart);
  assert.deepEqual(calls.slice(0, -1), [
    ['mpv_set_option', 'wid', FORMAT.INT64, String(child)],
    ['mpv_initialize'],
    ...FIXED_OPTIONS.map(([name, value]) => ['mpv_set_option_string', name, value]),
  ]);
  const [fn, callback, context] = calls.at(-1);
  assert.equal(fn, 'mpv_set_wakeup_callback');
  assert.ok(callback !== null && context !== null, 'a callback with the player as its context');
});

test('attach refuses what is not a handle, and changes nothing', () => {
  const { id: hostId, style } = hostWindow(200, 200);
  const refused = {
    'no argument': [],
    'a string': [String(hostId)],
    'a number': [hostId],
    'a plain object': [{ length: 8 }],
    'a Buffer of 4 bytes': [host.handle(hostId).subarray(0, 4)],
  };
  for (const [label, args] of Object.entries(refused)) {
    const { player, logStart } = newPlayer();
    assert.equal(player.attach(...args, 0, 0, 50, 50), false, label);
    assert.deepEqual(callsSince(logStart), [], `${label}: no libmpv call`);
    assert.deepEqual(host.children(hostId), [], `${label}: no window`);
    assert.equal(host.style(hostId), style, `${label}: host style untouched`);
    assert.equal(player.resize(0, 0, 10, 10), null);
  }
});

test('only the first 8 bytes of the Buffer are the handle', () => {
  const hostId = host.create(200, 200);
  const { player } = newPlayer();
  const sixteen = Buffer.concat([host.handle(hostId), Buffer.alloc(8, 0xff)]);
  assert.equal(player.attach(sixteen), true);
  assert.equal(host.children(hostId).length, 1);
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

test('a second attach sets wid again but never initialises twice', () => {
  const hostId = host.create(400, 300);
  const { player, logStart } = newPlayer();
  assert.equal(player.attach(host.handle(hostId)), true);
  const afterFirst = double.calls().length;
  assert.equal(player.attach(host.handle(hostId), 1, 1, 10, 10), false);
  const children = host.children(hostId);
  assert.equal(children.length, 2);
  const second = children.find((id) => host.geometry(id).width === 10);
  assert.deepEqual(callsSince(afterFirst), [['mpv_set_option', 'wid', FORMAT.INT64, String(second)]]);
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

test('the destructor terminates libmpv, destroys the child and leaves the host', async () => {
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
  assert.equal(host.style(hostId), (style | WS_CLIPCHILDREN) >>> 0, 'the host keeps WS_CLIPCHILDREN');
  const terminations = double.calls().filter((c) => c.fn === 'mpv_terminate_destroy' && c.h === h);
  assert.equal(terminations.length, 1, 'exactly once');
});

test('a player that never attached is destroyed without touching windows', async () => {
  const hostId = host.create(100, 100);
  (() => newPlayer())();
  assert.ok(await collectUntil(() => double.liveHandles() === 0));
  assert.equal(host.exists(hostId), true);
  assert.deepEqual(double.calls().map((c) => c.fn), ['mpv_create', 'mpv_terminate_destroy']);
});
