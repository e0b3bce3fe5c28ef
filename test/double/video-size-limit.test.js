'use strict';
// The largest video window: attach and resize give the child window no
// width or height above 16384, the largest that the renderers behind
// libmpv draw (Direct3D 11's texture limit, llvmpipe's). A number beyond
// it counts as 16384 before Node-API's 32-bit conversion could wrap it to
// a small or negative size. Against the libmpv double and real host
// windows (X11 here, user32 under Wine): what the window system was given.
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
  { label: '-(2**32) + 30000, which 32 bits make 30000', value: -(2 ** 32) + 30000, size: LARGEST },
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

test('attach makes the child window no larger than 16384 on either side', () => {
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

test('resize holds the child window to 16384 on either side, and moves it as asked', () => {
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
  const drawnHeight = process.platform === 'win32' ? 0 : 1; // X11 has no empty windows
  assert.deepEqual(host.geometry(child), { x: 1, y: 2, width: LARGEST, height: drawnHeight });
  host.destroy(hostId);
});
