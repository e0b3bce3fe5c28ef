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
const { runChild } = require('../support/child');

const skip = process.platform === 'win32' ? 'X11 only' : host.displaySkip();

// Defines attachTo(hostId): a new player's attach, with software OpenGL and
// no sound allowed, and playsOn(player): resolves once it has played.
const PLAYERS = `
  const { MpvPlayer } = require(process.env.TESTKIT + '/addon').load();
  const { waitFor } = require(process.env.TESTKIT + '/playback');
  const host = require(process.env.TESTKIT + '/host-window');
  const players = [];
  function attachTo(hostId, player = new MpvPlayer({ onEvent() {} })) {
    players.push(player);
    const attached = player.attach(host.handle(hostId), 0, 0, 160, 120);
    player.setProperty('gpu-sw', 'yes');
    player.setProperty('ao', 'null');
    return { player, attached };
  }
  async function playsOn(player) {
    player.command('loadfile', 'av://lavfi:testsrc2=s=160x120:r=25:d=60');
    await waitFor(() => Number(player.getProperty('time-pos')) > 0.2, { what: 'playback' });
    return true;
  }
`;

test('with no display at the first attach, an attach once DISPLAY is set works, on the same player or a new one', { skip }, () => {
  const result = runChild(`${PLAYERS}
    // The helper opens its own connection now; the add-on has none yet.
    const hostId = host.create(200, 200);
    const display = process.env.DISPLAY;
    delete process.env.DISPLAY;
    const first = new MpvPlayer({ onEvent() {} });
    const without = first.attach(host.handle(hostId), 0, 0, 160, 120);
    const childrenWithout = host.children(hostId).length;
    process.env.DISPLAY = display;
    const again = attachTo(hostId, first);
    const another = attachTo(hostId);
    playsOn(again.player).then(async (played) => {
      console.log(JSON.stringify({ without, childrenWithout, again: again.attached, another: another.attached, played, children: host.children(hostId).length }));
      process.exit(0);
    });
  `);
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
    const result = runChild(`${PLAYERS}
      // Attached, not playing: no video output holds a connection of libmpv's
      // own to the server that goes.
      const before = attachTo(host.create(200, 200)).attached;
      process.kill(${first.process.pid}, 'SIGKILL');
      (async () => {
        // Until the helper's own connection has seen the server go, its
        // requests would seem to succeed.
        await waitFor(() => !host.sync(), { what: 'the first server to go' });
        process.env.DISPLAY = ${JSON.stringify(second.display)};
        const hostId = host.create(200, 200);
        const after = attachTo(hostId);
        const played = await playsOn(after.player);
        console.log(JSON.stringify({ before, after: after.attached, played, children: host.children(hostId).length }));
        process.exit(0);
      })();
    `, { env: { DISPLAY: first.display } });
    assert.equal(result.status, 0, result.stderr);
    assert.deepEqual(JSON.parse(result.stdout), { before: true, after: true, played: true, children: 1 });
  } finally {
    first.stop();
    second.stop();
  }
});
