'use strict';
// process.exit() and an uncaught exception with real libmpv players
// playing: the add-on ends every live player's libmpv from the process's
// 'exit' event. Each case runs in a process of its own.
// (test/double/process-exit.test.js covers the double's storming players.)
const test = require('node:test');
const assert = require('node:assert/strict');
const host = require('../../testkit/host-window');
const { runChild } = require('../support/child');

// The real libmpv, with its video outputs drawing: exit-time clean-up under
// running players' threads corrupted the C heap (malloc aborts). Players
// start one after the other here, so that a fault shown is exit's; players
// started together are test/stress/start-together.test.js's.
const PLAYING = `
  const { MpvPlayer } = require(process.env.TESTKIT + '/addon').load();
  const host = require(process.env.TESTKIT + '/host-window');
  const { waitFor } = require(process.env.TESTKIT + '/playback');
  async function playing(count) {
    const hostId = host.create(640, 480);
    const players = [];
    for (let i = 0; i < count; i++) {
      const player = new MpvPlayer({ onEvent() {} });
      player.setProperty('gpu-sw', 'yes');
      player.setProperty('ao', 'null');
      player.attach(host.handle(hostId), (i % 4) * 160, Math.floor(i / 4) * 120, 160, 120);
      player.command('loadfile', 'av://lavfi:testsrc2=s=160x120:r=30:d=60');
      await waitFor(() => Number(player.getProperty('time-pos')) > 0.1, { what: 'playback' });
      players.push(player);
    }
    return { hostId, players };
  }
`;

test('sixteen playing players and process.exit(), with the host window alive or gone', { skip: host.displaySkip() }, () => {
  const cases = {
    'host alive': { status: 5, end: 'process.exit(5)' },
    'host destroyed just before': { status: 6, end: 'host.destroy(hostId); host.sync(); process.exit(6)' },
    'an uncaught exception': { status: 1, end: 'throw new Error("unhandled")' },
  };
  for (const [label, { status, end }] of Object.entries(cases)) {
    const result = runChild(`${PLAYING}
      playing(16).then(({ hostId, players }) => {
        globalThis.players = players;
        setTimeout(() => { ${end}; }, 100);
      });
    `, { timeoutMs: 120_000 });
    assert.deepEqual([result.status, result.signal], [status, null], `${label}: ${result.stderr}`);
  }
});
