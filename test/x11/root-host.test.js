'use strict';
// The root window as the host, with the real libmpv playing into the
// child that attach makes on it: collecting the player destroys that child
// at once, as for any host. (Taken for a child whose host had gone, it was
// left on the root, and the collection waited a second for a libmpv
// shutdown that never comes.) A process of its own, which also shows that
// the teardown ended nothing.
const test = require('node:test');
const assert = require('node:assert/strict');
const host = require('../../testkit/host-window');
const { runChild } = require('../support/child');

const skip = process.platform === 'win32' ? 'real libmpv: Linux only' : host.displaySkip();

test('a player playing on the root window is collected with its child window', { skip }, (t) => {
  const result = runChild(`
    const { MpvPlayer } = require(process.env.TESTKIT + '/addon').load();
    const { waitFor } = require(process.env.TESTKIT + '/playback');
    const host = require(process.env.TESTKIT + '/host-window');
    const root = host.root();
    let child;
    const collected = new Promise((resolve) => { globalThis.registry = new FinalizationRegistry(resolve); });
    function start() {
      const player = new MpvPlayer({ onEvent() {} });
      const attached = player.attach(host.handle(root), 30, 40, 160, 120);
      player.setProperty('gpu-sw', 'yes');
      player.setProperty('ao', 'null');
      player.command('loadfile', 'av://lavfi:testsrc2=s=160x120:r=25:d=60');
      child = Number(player.getProperty('wid'));
      registry.register(player, 'collected');
      return { player, attached };
    }
    let session = start();
    waitFor(() => Number(session.player.getProperty('time-pos')) > 0.2, { what: 'playback' }).then(async () => {
      const before = { attached: session.attached, onRoot: host.children(root).includes(child), geometry: host.geometry(child) };
      session = null;
      const dropped = Date.now();
      for (let i = 0; i < 20 && host.exists(child); i++) { gc(); await new Promise((r) => setImmediate(r)); }
      const ms = Date.now() - dropped;
      host.sync();
      const outcome = await Promise.race([collected, new Promise((r) => setTimeout(r, 5000, 'not collected'))]);
      console.log(JSON.stringify({ ...before, outcome, childExists: host.exists(child), ms }));
      process.exitCode = 4;
    });
  `);
  assert.deepEqual([result.status, result.signal], [4, null], result.stderr);
  const report = JSON.parse(result.stdout);
  t.diagnostic(`the child window went ${report.ms} ms after the drop`);
  assert.deepEqual(
    [report.attached, report.onRoot, report.geometry],
    [true, true, { x: 30, y: 40, width: 160, height: 120 }],
    'attach made the child on the root',
  );
  assert.deepEqual([report.outcome, report.childExists], ['collected', false], 'collected, and its child window with it');
});
