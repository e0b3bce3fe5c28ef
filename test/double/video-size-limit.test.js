'use strict';
// The bounds of the video window: attach and resize give the child window
// no width or height above 16384, the largest that the renderers behind
// libmpv draw (Direct3D 11's texture limit, llvmpipe's), and none below 1:
// a size of 0 or less, as an app passes before its layout is done, gives
// 1, on Windows as on X11 (which has no empty windows). A number beyond
// either bound counts as that bound before Node-API's 32-bit conversion
// could wrap it. Against the libmpv double and real host windows (X11
// here, user32 under Wine): what the window system was given.
const double = require('../../testkit/double');
const test = require('node:test');
const assert = require('node:assert/strict');
const addon = require('../../testkit/addon');
const host = require('../../testkit/host-window');
const { collect } = require('../../testkit/gc');

const { MpvPlayer } = addon.load();
const onEvent = () => {};

const LARGEST = 16384;
const OTHER_SIDE = 120;
const SIZES = [
  { label: 'the largest itself', value: LARGEST, size: LARGEST },
  { label: 'a fraction below it, truncated', value: 16383.9, size: 16383 },
  { label: 'one above it', value: 16385, size: LARGEST },
  { label: '23170 (Xlib\'s fatal IO error at 23170 squared)', value: 23170, size: LARGEST },
  { label: '32767, X11\'s own limit', value: 32767, size: LARGEST },
  { label: '2**31, which 32 bits would make negative', value: 2 ** 31, size: LARGEST },
  { label: '2**32 + 30000, which 32 bits would make 30000', value: 2 ** 32 + 30000, size: LARGEST },
  { label: 'Number.MAX_SAFE_INTEGER', value: Number.MAX_SAFE_INTEGER, size: LARGEST },
  { label: 'Infinity', value: Infinity, size: LARGEST },
  { label: '0', value: 0, size: 1 },
  { label: '-0', value: -0, size: 1 },
  { label: '-1', value: -1, size: 1 },
  { label: 'a fraction below 1, truncated to 0', value: 0.9, size: 1 },
  { label: 'NaN, which converts to 0', value: NaN, size: 1 },
  { label: '-Infinity', value: -Infinity, size: 1 },
  { label: '-(2**31), the lowest 32-bit number', value: -(2 ** 31), size: 1 },
  { label: '-(2**32) + 30000, which 32 bits would make 30000', value: -(2 ** 32) + 30000, size: 1 },
];
// Each size as the width and as the height, the other side an ordinary one.
const SIDES = {
  width: (value) => ({ width: value, height: OTHER_SIDE }),
  height: (value) => ({ width: OTHER_SIDE, height: value }),
};

function expectedGeometry(x, y, side, size) {
  return { x, y, ...SIDES[side](size) };
}

test.beforeEach(() => double.reset());
test.after(() => collect());

test('attach makes the child window no larger than 16384 and no smaller than 1 on either side', () => {
  for (const { label, value, size } of SIZES) {
    for (const side of Object.keys(SIDES)) {
      const { width, height } = SIDES[side](value);
      const hostId = host.create(200, 150);
      const player = new MpvPlayer({ onEvent });
      assert.equal(player.attach(host.handle(hostId), 3, 4, width, height), true, `${label} as ${side}`);
      host.sync();
      const [child] = host.children(hostId);
      assert.deepEqual(host.geometry(child), expectedGeometry(3, 4, side, size), `${label} as ${side}`);
      host.destroy(hostId);
    }
  }
});

test('resize holds the child window to 1..16384 on either side, and moves it as asked', () => {
  const hostId = host.create(200, 150);
  const player = new MpvPlayer({ onEvent });
  assert.equal(player.attach(host.handle(hostId), 0, 0, 50, 50), true);
  const [child] = host.children(hostId);
  for (const { label, value, size } of SIZES) {
    for (const side of Object.keys(SIDES)) {
      const { width, height } = SIDES[side](value);
      assert.equal(player.resize(7, 8, width, height), null, `${label} as ${side}`);
      host.sync();
      assert.deepEqual(host.geometry(child), expectedGeometry(7, 8, side, size), `${label} as ${side}`);
      // Back to a small window, so that the next case shows its own clamp.
      player.resize(0, 0, 50, 50);
    }
  }
  host.destroy(hostId);
});

test('a huge size beside a value that is not a number still throws after the work', () => {
  const hostId = host.create(200, 150);
  const player = new MpvPlayer({ onEvent });
  assert.throws(() => player.attach(host.handle(hostId), undefined, 5, 2 ** 40, 2 ** 40), TypeError);
  const [child] = host.children(hostId);
  host.sync();
  assert.deepEqual(host.geometry(child), { x: 0, y: 5, width: LARGEST, height: LARGEST });
  assert.throws(() => player.resize(1, 2, Infinity, '300'), TypeError);
  host.sync();
  assert.deepEqual(host.geometry(child), { x: 1, y: 2, width: LARGEST, height: 1 }, 'the value that is not a number counted as 0, and so as 1');
  host.destroy(hostId);
});

test('a width or height that is not a number throws after the work, with a window of 1 on that side', () => {
  for (const bad of [undefined, null, '320', {}]) {
    for (const side of Object.keys(SIDES)) {
      const label = `${String(bad)} as ${side}`;
      const { width, height } = SIDES[side](bad);
      const hostId = host.create(200, 150);
      const player = new MpvPlayer({ onEvent });
      assert.throws(() => player.attach(host.handle(hostId), 3, 4, width, height), TypeError, label);
      host.sync();
      const [child] = host.children(hostId);
      assert.deepEqual(host.geometry(child), expectedGeometry(3, 4, side, 1), label);
      host.destroy(hostId);
    }
  }
});
