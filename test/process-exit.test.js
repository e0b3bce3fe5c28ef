'use strict';
// process.exit() and an uncaught exception end the process without tearing
// its environment down, so no player is finalised; the add-on ends every
// live player's libmpv from the process's 'exit' event instead, before the
// exit-time clean-up of the C library and the loaded libraries. Each case
// runs in a process of its own.
const test = require('node:test');
const assert = require('node:assert/strict');
const x11 = require('./support/x11');
const { runChild } = require('./support/child');

// Against the double: players with wake-ups streaming in from four threads
// each. An 'exit' listener added after the players reports how many of
// their libmpv handles are still alive by then.
const STORMING = `
  const double = require(process.env.SUPPORT + '/double');
  const { stormingPlayers } = require(process.env.SUPPORT + '/storming');
`;

test('at process exit every live player is ended, wake-ups in flight or not', () => {
  const cases = {
    'process.exit()': { status: 3, end: 'process.exit(3)' },
    'an uncaught exception': { status: 1, end: 'throw new Error("unhandled")' },
  };
  for (const [label, { status, end }] of Object.entries(cases)) {
    const result = runChild(`${STORMING}
      // Listeners an app adds before its first player still find it working.
      process.on('exit', () => console.log('first listener:', globalThis.players[0].getProperty('volume')));
      globalThis.players = stormingPlayers(8);
      players[0].setProperty('volume', '42');
      process.on('exit', () => {
        console.log('later listener:', double.liveHandles(), players[0].getProperty('volume'), players[0].command('stop'));
      });
      setTimeout(() => { ${end}; }, 20);
    `);
    assert.equal(result.status, status, `${label}: ${result.stderr}`);
    assert.deepEqual(result.stdout.split('\n'), ['first listener: 42', 'later listener: 0 null -1'], label);
  }
});

// The real libmpv, with its video outputs drawing: exit-time clean-up under
// running players' threads corrupted the C heap (malloc aborts). Players
// start one after the other here, so that a fault shown is exit's; players
// started together are test/stress/start-together.test.js's.
const PLAYING = `
  const { MpvPlayer } = require(process.env.SUPPORT + '/addon').load();
  const x11 = require(process.env.SUPPORT + '/x11');
  const { waitFor } = require(process.env.SUPPORT + '/playback');
  async function playing(count) {
    const hostId = x11.createHostWindow(640, 480);
    const players = [];
    for (let i = 0; i < count; i++) {
      const player = new MpvPlayer({ onEvent() {} });
      player.setProperty('gpu-sw', 'yes');
      player.setProperty('ao', 'null');
      player.attach(x11.hostHandle(hostId), (i % 4) * 160, Math.floor(i / 4) * 120, 160, 120);
      player.command('loadfile', 'av://lavfi:testsrc2=s=160x120:r=30:d=60');
      await waitFor(() => Number(player.getProperty('time-pos')) > 0.1, { what: 'playback' });
      players.push(player);
    }
    return { hostId, players };
  }
`;

test('sixteen playing players and process.exit(), with the host window alive or gone', { skip: process.platform === 'win32' ? 'real libmpv: Linux only' : x11.displaySkip() }, () => {
  const cases = {
    'host alive': { status: 5, end: 'process.exit(5)' },
    'host destroyed just before': { status: 6, end: 'x11.destroyWindow(hostId); x11.sync(); process.exit(6)' },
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
