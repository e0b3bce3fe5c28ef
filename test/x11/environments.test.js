'use strict';
// The host shutting down around real libmpv players: libmpv's own threads
// (core, video output, decoder) run while the process or a worker ends.
// Each case runs in a child process of its own, since a fault ends the
// whole process. (test/double/environments.test.js covers the same with
// the double's scripted wake-ups.)
const test = require('node:test');
const assert = require('node:assert/strict');
const host = require('../../testkit/host-window');
const { runChild } = require('../support/child');

// Real libmpv: its own threads (core, video output, decoder) run while the
// host goes away around them.
const PLAYING = `
  const { MpvPlayer } = require(process.env.TESTKIT + '/addon').load();
  const { attachedPlayer, waitFor } = require(process.env.TESTKIT + '/playback');
  const { Worker, parentPort } = require('node:worker_threads');
  async function playing(n) {
    const sessions = [];
    for (let i = 0; i < n; i++) {
      const session = attachedPlayer(MpvPlayer, { host: { width: 160, height: 120 }, rect: [0, 0, 80, 60] });
      session.player.command('loadfile', 'av://lavfi:color=c=0x00ff00:s=80x60:r=25:d=30');
      sessions.push(session);
    }
    for (const { player } of sessions) await waitFor(() => Number(player.getProperty('time-pos')) > 0.1, { what: 'playback' });
    // Replies and events on their way while the host ends.
    for (const { player } of sessions) { player.command('seek', '1'); player.command('cycle', 'pause'); }
    return sessions;
  }
`;

test('the host ends while real libmpv players are playing', { skip: host.displaySkip() }, () => {
  const cases = {
    'process.exit in the main thread': { code: 5, source: `${PLAYING}
      playing(2).then((s) => { globalThis.sessions = s; process.exit(5); });` },
    'process.exit in the main thread while a worker plays too': { code: 12, source: `${PLAYING}
      const worker = new Worker(${JSON.stringify(PLAYING)} +
        'playing(1).then((s) => { globalThis.sessions = s; parentPort.postMessage(1); });', { eval: true });
      worker.once('message', () => playing(1).then((s) => { globalThis.sessions = s; process.exit(12); }));` },
    'process.exit inside a playing worker': { code: 11, stdout: '2', source: `${PLAYING}
      const worker = new Worker(${JSON.stringify(PLAYING)} +
        'playing(2).then((s) => { globalThis.sessions = s; process.exit(2); });', { eval: true });
      worker.once('exit', (code) => { console.log(code); process.exitCode = 11; });` },
  };
  for (const [label, { code, stdout, source }] of Object.entries(cases)) {
    const result = runChild(source, { timeoutMs: 120_000 });
    assert.deepEqual([result.status, result.signal], [code, null], `${label}: ${result.stderr}`);
    if (stdout !== undefined) assert.equal(result.stdout, stdout, label);
  }
});
