'use strict';
// The add-on's X connection is made when attach needs it, and made again
// while none works: a display that could not be reached at the first
// attach (DISPLAY not yet set) is found at a later one, and after the X
// server has gone a player on a new server attaches instead of finding the
// dead connection. Each case is a process of its own: the add-on has one
// connection per process.
const test = require('node:test');
const assert = require('node:assert/strict');
const host = require('../../testkit/host-window');
const { runChild, caseFile } = require('../support/child');

const skip = process.platform === 'win32' ? 'X11 only' : host.displaySkip();

// The cases share their players' attach and playback (cases/late-display-players.js).

test('with no display at the first attach, an attach once DISPLAY is set works, on the same player or a new one', { skip }, () => {
  const result = runChild(caseFile(__dirname, 'late-display-first'));
  assert.equal(result.status, 0, result.stderr);
  assert.deepEqual(JSON.parse(result.stdout), {
    without: false,
    childrenWithout: 0,
    again: true,
    another: true,
    played: true,
    children: 2,
  });
});

test('after the X server has gone, a player on a new server attaches and plays', { skip }, async () => {
  const { startXvfb } = require('../../scripts/lib/xvfb');
  const first = await startXvfb({ width: 320, height: 240 });
  const second = await startXvfb({ width: 320, height: 240 });
  try {
    const result = runChild(caseFile(__dirname, 'late-display-new-server'), {
      env: { DISPLAY: first.display, FIRST_PID: String(first.process.pid), SECOND_DISPLAY: second.display },
    });
    assert.equal(result.status, 0, result.stderr);
    assert.deepEqual(JSON.parse(result.stdout), { before: true, after: true, played: true, children: 1 });
  } finally {
    first.stop();
    second.stop();
  }
});
