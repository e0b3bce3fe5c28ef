'use strict';
// The Windows test helper's screen reading, which the real-libmpv cases
// judge the video by. It reads what the screen shows over a window, so it
// runs here, one file at a time, where no other test file's windows can
// cover the one it reads.
const test = require('node:test');
const assert = require('node:assert/strict');
const host = require('../../testkit/host-window');

const WS_POPUP = 0x80000000;

// Wine's X11 driver puts what a new window painted on the screen a little
// after the paint itself, later still on a busy machine: read until the
// window's last pixel shows the colour it paints, for two seconds at most,
// and return the last reading.
function pixelsOnceShown(id, colour, width, height) {
  const deadline = Date.now() + 2000;
  for (;;) {
    host.sync();
    const image = host.pixels(id, 0, 0, width, height);
    const shown = image !== null && host.pixelAt(image, width - 1, height - 1) === colour;
    if (shown || Date.now() > deadline) return image;
    Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 10);
  }
}

test('pixels reads what the screen shows over the client area, RGBA', () => {
  const id = host.create(64, 48, WS_POPUP, 0x3366cc);
  try {
    const image = pixelsOnceShown(id, 0x3366cc, 64, 48);
    assert.deepEqual([image.width, image.height, image.data.length], [64, 48, 64 * 48 * 4]);
    for (let i = 0; i < 64 * 48; i++) {
      assert.deepEqual([...image.data.subarray(i * 4, i * 4 + 4)], [0x33, 0x66, 0xcc, 255], `pixel ${i}`);
    }
    const corner = host.pixels(id, 60, 40, 4, 8);
    assert.deepEqual([corner.width, corner.height, host.pixelAt(corner, 3, 7)], [4, 8, 0x3366cc], 'a part of it');
    assert.equal(host.pixels(id, 0, 0, 0, 10), null, 'an empty rectangle');
  } finally {
    host.destroy(id);
  }
});
