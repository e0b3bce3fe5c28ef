'use strict';
// The real libmpv-2.dll torn down in the Windows order (the child window
// first, then libmpv) while libmpv's own window thread is alive: players
// collected while they play, after stop, after the host window went, in a
// worker that is terminated, and at process exit. Each case is a process of
// its own with a time limit; a case that hangs fails on the limit.
//
// A player is made and dropped only in plain functions, and the scripts
// keep players in slots by index: a suspended async function can keep a
// value it held reachable, and a player reachable is never collected.
const test = require('node:test');
const assert = require('node:assert/strict');
const { runCase, runPassingCase, childOutput } = require('../support/libmpv-win32');

const SLOTS = `
  const { waitFor } = require(process.env.TESTKIT + '/playback');
  const { collectUntil } = require(process.env.TESTKIT + '/gc');
  const slots = [];
  function start(i, hostId, rect = { x: 0, y: 0, width: 320, height: 240 }) {
    slots[i] = real.startPlayer(MpvPlayer, hostId, rect).player;
  }
  const position = (i) => Number(slots[i].getProperty('time-pos'));
  const playing = (i) => waitFor(() => position(i) > 0.2, { what: 'player ' + i + ' to play' });
  function drop(i) { slots[i] = null; }
  // Milliseconds from now until the player's child window is gone, which
  // its finaliser does first; null when it did not go.
  async function collected(hostId) {
    const dropped = Date.now();
    const gone = await collectUntil(() => host.children(hostId).length === 0, 200);
    return gone ? Date.now() - dropped : null;
  }
  // The process ends by itself once no player holds its event loop: the
  // 'exit' event then reports how long that took after \`since\`.
  function reportAtExit(values, since) {
    process.on('exit', (code) => report({ ...values, code, exitMs: Date.now() - since() }));
  }
`;

test('players collected while they play, one after another', (t) => {
  const result = runPassingCase(`${SLOTS}
    (async () => {
      const hostId = real.hostWindow();
      const finalisedMs = [];
      for (let i = 0; i < 4; i++) {
        start(i, hostId);
        await playing(i);
        drop(i);
        finalisedMs.push(await collected(hostId));
      }
      let last = Date.now();
      reportAtExit({ finalisedMs, hostAlive: host.exists(hostId) }, () => last);
    })();
  `);
  const { report } = result;
  t.diagnostic(`child window gone ${report.finalisedMs.join(', ')} ms after the drop; the process ended ${report.exitMs} ms after the last; ${result.ms} ms in all`);
  assert.equal(report.finalisedMs.length, 4);
  for (const [i, ms] of report.finalisedMs.entries()) assert.notEqual(ms, null, `player ${i} was finalised`);
  assert.equal(report.hostAlive, true, 'the host window lives on');
});

test('a player stopped, then collected', (t) => {
  const { report } = runPassingCase(`${SLOTS}
    (async () => {
      const hostId = real.hostWindow();
      start(0, hostId);
      await playing(0);
      const stopped = slots[0].command('stop');
      // Stopped, libmpv ends its video output, and no libmpv call may be
      // made until its window has gone (see the video track case in
      // video.test.js): the wait watches the window, not libmpv.
      await waitFor(() => real.libmpvWindow(hostId) === null, { what: "libmpv's window to go after stop" });
      const idle = slots[0].getProperty('idle-active');
      const vo = slots[0].getProperty('current-vo');
      drop(0);
      const finalisedMs = await collected(hostId);
      const last = Date.now();
      reportAtExit({ stopped, idle, vo, finalisedMs, hostAlive: host.exists(hostId) }, () => last);
    })();
  `);
  t.diagnostic(JSON.stringify(report));
  assert.deepEqual([report.stopped, report.idle, report.vo], [0, 'yes', null], 'stopped: idle, no video output');
  assert.notEqual(report.finalisedMs, null, 'finalised');
  assert.equal(report.hostAlive, true);
});

// The host window goes first, taking the add-on's child window and
// libmpv's own window (another thread's) with it; the player is dropped
// that long afterwards.
for (const delayMs of [0, 10, 50]) {
  test(`the host window destroyed while playing, the player collected ${delayMs} ms later`, (t) => {
    const { report } = runPassingCase(`${SLOTS}
      const { setTimeout: sleep } = require('node:timers/promises');
      (async () => {
        const hostId = real.hostWindow();
        start(0, hostId);
        await playing(0);
        const destroyed = host.destroy(hostId);
        await sleep(${delayMs});
        const after = { path: slots[0].getProperty('path'), vo: slots[0].getProperty('current-vo'), position: position(0) };
        drop(0);
        const dropped = Date.now();
        reportAtExit({ destroyed, after }, () => dropped);
        // Collections that do not keep the event loop alive themselves.
        setInterval(() => gc(), 20).unref();
      })();
    `);
    t.diagnostic(`process ended ${report.exitMs} ms after the drop; libmpv then: ${JSON.stringify(report.after)}`);
    assert.equal(report.destroyed, true);
  });
}

test('a worker terminated while its player plays, the host process lives on', (t) => {
  const WORKER = `
    const real = require(process.env.SUPPORT + '/libmpv-win32');
    const host = require(process.env.TESTKIT + '/host-window');
    const { MpvPlayer } = require(process.env.TESTKIT + '/addon').load();
    real.runMessageLoop();
    const { player } = real.startPlayer(MpvPlayer, real.hostWindow(), { x: 0, y: 0, width: 320, height: 240 });
    globalThis.player = player;
    real.playing(player).then(() => require('node:worker_threads').parentPort.postMessage(player.getProperty('current-vo')));
  `;
  const result = runCase(`
    const { Worker } = require('node:worker_threads');
    const worker = new Worker(${JSON.stringify(WORKER)}, { eval: true });
    worker.once('message', async (vo) => {
      const started = Date.now();
      await worker.terminate();
      report({ vo, terminateMs: Date.now() - started, alive: true });
      process.exitCode = 3;
    });
  `);
  assert.equal(result.status, 3, childOutput(result));
  t.diagnostic(JSON.stringify(result.report));
  assert.equal(result.report.vo, 'gpu-next', 'the worker\'s player played');
});

// process.exit() and an uncaught exception end the process without
// finalising players; the add-on ends every live player's libmpv from the
// 'exit' event, under libmpv's threads still decoding and drawing.
const EXIT_CASES = {
  'process.exit() with 16 playing players': { players: 16, status: 5, end: 'process.exit(5)' },
  'an uncaught exception with 4 playing players': { players: 4, status: 1, end: 'throw new Error("unhandled")' },
};

for (const [label, { players, status, end }] of Object.entries(EXIT_CASES)) {
  test(label, (t) => {
    const result = runCase(`${SLOTS}
      (async () => {
        const hostId = real.hostWindow(640, 480);
        const started = Date.now();
        for (let i = 0; i < ${players}; i++) start(i, hostId, { x: (i % 4) * 160, y: Math.floor(i / 4) * 120, width: 160, height: 120 });
        for (let i = 0; i < ${players}; i++) await playing(i);
        const playingMs = Date.now() - started;
        const ending = Date.now();
        process.on('exit', () => report({ playing: slots.length, playingMs, exitMs: Date.now() - ending }));
        setTimeout(() => { ${end}; }, 100);
      })();
    `, { timeoutMs: 150_000 });
    assert.deepEqual([result.status, result.signal], [status, null], childOutput(result));
    t.diagnostic(`${JSON.stringify(result.report)}; ${result.ms} ms for the process`);
    assert.equal(result.report.playing, players);
  });
}
