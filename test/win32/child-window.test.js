'use strict';
// The video surface on Win32, against real user32 windows under a real
// top-level host: the child attach makes, what it does to the host, resize,
// and what the destructor leaves. libmpv is the test double.
const double = require('../../testkit/double');
const test = require('node:test');
const assert = require('node:assert/strict');
const addon = require('../../testkit/addon');
const host = require('../../testkit/host-window');
const { collect, collectUntil } = require('../../testkit/gc');

const { MpvPlayer } = addon.load();
const { FORMAT } = double;
// Never closes over a player, so dropped players can be collected.
const onEvent = () => {};

const WS_CLIPCHILDREN = 0x02000000;
const CHILD_STYLE = 0x54000000; // WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS
const HOST_STYLES = {
  'an overlapped window': 0x00cf0000,
  'a popup window': 0x80000000,
  'a host that clips its children already': 0x00cf0000 | WS_CLIPCHILDREN,
};

const widsSince = (start) => double.calls().slice(start).filter((c) => c.fn === 'mpv_set_option' && c.args[0] === 'wid');

// A host, and a player attached to it over `rect`; returns the host's style
// as user32 had it just before attach.
function attachToNewHost(hostStyle, rect) {
  const hostId = host.create(640, 480, hostStyle);
  const hostStyleBefore = host.style(hostId);
  const logStart = double.calls().length;
  const player = new MpvPlayer({ onEvent });
  assert.equal(player.attach(host.handle(hostId), ...rect), true);
  host.sync();
  return { hostId, hostStyleBefore, player, logStart };
}

test.beforeEach(() => double.reset());
test.after(() => collect());

test('attach makes one "Static" child of the host, over the rectangle, with style 0x54000000', () => {
  const rect = [12, 34, 320, 200];
  for (const [label, hostStyle] of Object.entries(HOST_STYLES)) {
    const { hostId, logStart } = attachToNewHost(hostStyle, rect);
    const children = host.children(hostId);
    assert.equal(children.length, 1, label);
    const [child] = children;
    assert.equal(host.windowClass(child), 'Static', label);
    assert.equal(host.style(child), CHILD_STYLE, label);
    assert.equal(host.win32.parentOf(child), hostId, `${label}: a child of the host`);
    assert.deepEqual(host.geometry(child), { x: 12, y: 34, width: 320, height: 200 }, label);
    const [wid] = widsSince(logStart);
    assert.deepEqual(wid.args, ['wid', FORMAT.INT64, String(child)], `${label}: libmpv draws into that child`);
  }
});

test('the host gains WS_CLIPCHILDREN and no other style bit', () => {
  for (const [label, hostStyle] of Object.entries(HOST_STYLES)) {
    const { hostId, hostStyleBefore } = attachToNewHost(hostStyle, [0, 0, 100, 100]);
    assert.equal((hostStyleBefore & hostStyle) >>> 0, hostStyle >>> 0, `${label}: the host was made with its style`);
    assert.equal(host.style(hostId), (hostStyleBefore | WS_CLIPCHILDREN) >>> 0, label);
  }
});

test('resize moves and sizes the child, and only the child', () => {
  const { hostId, player } = attachToNewHost(HOST_STYLES['an overlapped window'], [0, 0, 100, 100]);
  const hostGeometry = host.geometry(hostId);
  const [child] = host.children(hostId);
  const rects = {
    'moved and grown': [40, 30, 500, 400],
    'shrunk in place': [40, 30, 64, 48],
    'partly left of and above the host': [-20, -10, 200, 150],
    'larger than the host': [0, 0, 1000, 900],
  };
  for (const [label, [x, y, width, height]] of Object.entries(rects)) {
    assert.equal(player.resize(x, y, width, height), null, label);
    host.sync();
    assert.deepEqual(host.geometry(child), { x, y, width, height }, label);
    assert.deepEqual(host.children(hostId), [child], `${label}: still the one child`);
    assert.deepEqual(host.geometry(hostId), hostGeometry, `${label}: the host stays put`);
  }
});

test('the destructor destroys the child and leaves the host as attach left it', async () => {
  const hostStyle = HOST_STYLES['an overlapped window'];
  const hostId = host.create(640, 480, hostStyle);
  let child;
  let hostStyleAttached;
  (() => {
    const player = new MpvPlayer({ onEvent });
    assert.equal(player.attach(host.handle(hostId), 5, 5, 200, 100), true);
    [child] = host.children(hostId);
    hostStyleAttached = host.style(hostId);
  })();
  assert.equal(host.exists(child), true);
  assert.ok(await collectUntil(() => double.liveHandles() === 0), 'the player was collected');
  host.sync();
  assert.equal(host.exists(child), false, 'the child is destroyed');
  assert.equal(host.exists(hostId), true, 'the host is left');
  assert.deepEqual(host.children(hostId), []);
  assert.equal(host.style(hostId), hostStyleAttached);
  assert.equal(host.mapped(hostId), true);
});
