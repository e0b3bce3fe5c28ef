'use strict';
// A host window destroyed before its player: what an app that quits does on
// Linux (windows first, then the environment and its players). libmpv shuts
// the player down when it sees its window go; the player, dropped at any
// moment after, lets it finish instead of ending the whole process. Each
// case runs in a process of its own, since the fault would end it.
const test = require('node:test');
const assert = require('node:assert/strict');
const host = require('../../testkit/host-window');
const { runChild, terminateWorkerOnMessage } = require('../support/child');

const skip = process.platform === 'win32' ? 'real libmpv: Linux only' : host.displaySkip();

// A playing player, and a function that destroys its host window and drops
// the player; `played` resolves once frames have been shown.
const PLAYING = `
  const { MpvPlayer } = require(process.env.TESTKIT + '/addon').load();
  const { attachedPlayer, waitFor } = require(process.env.TESTKIT + '/playback');
  const host = require(process.env.TESTKIT + '/host-window');
  const { setTimeout: sleep } = require('node:timers/promises');
  const collected = new Promise((resolve) => { globalThis.registry = new FinalizationRegistry(resolve); });
  let session = attachedPlayer(MpvPlayer);
  registry.register(session.player, 'collected');
  session.player.command('loadfile', 'av://lavfi:testsrc2=s=320x240:r=25:d=60');
  const played = waitFor(() => Number(session.player.getProperty('time-pos')) > 0.2, { what: 'playback' });
  function destroyHostAndDrop() {
    host.destroy(session.hostId);
    host.sync();
    session = null;
  }
  async function collectNow() {
    for (let i = 0; i < 20; i++) { gc(); await new Promise((r) => setImmediate(r)); }
  }
`;

test('a player dropped right after its host window went leaves the process alive', { skip }, () => {
  for (const delayMs of [0, 10, 50]) {
    const result = runChild(`${PLAYING}
      played.then(async () => {
        destroyHostAndDrop();
        await sleep(${delayMs});
        await collectNow();
        console.log(await Promise.race([collected, sleep(5000).then(() => 'not collected')]));
        process.exitCode = 4;
      });
    `);
    assert.deepEqual([result.status, result.signal, result.stdout], [4, null, 'collected'], `${delayMs} ms: ${result.stderr}`);
  }
});

test('a worker terminated right after its host window went leaves the process alive', { skip }, () => {
  const result = terminateWorkerOnMessage(`${PLAYING}
    played.then(() => { destroyHostAndDrop(); require('node:worker_threads').parentPort.postMessage('gone'); });
  `);
  assert.deepEqual([result.status, result.signal, result.stdout], [3, null, 'alive'], result.stderr);
});

test('process.exit() right after the host window went ends with its own status', { skip }, () => {
  const result = runChild(`${PLAYING}
    played.then(() => {
      globalThis.keep = session.player;
      destroyHostAndDrop();
      process.exit(6);
    });
  `);
  assert.deepEqual([result.status, result.signal], [6, null], result.stderr);
});

// libmpv's "auto" GPU context also probes Wayland, DRM and Vulkan display
// contexts; with the X server gone, that probing closed the host's standard
// input. The add-on keeps libmpv to X11's context.
test('the X server going away leaves the host process its standard input', { skip }, async () => {
  const { startXvfb } = require('../../scripts/lib/xvfb');
  const xvfb = await startXvfb({ width: 320, height: 240 });
  const result = runChild(`
    const { setTimeout: sleep } = require('node:timers/promises');
    const { MpvPlayer } = require(process.env.TESTKIT + '/addon').load();
    const host = require(process.env.TESTKIT + '/host-window');
    const { fdTarget } = require(process.env.TESTKIT + '/proc');
    const standardInput = () => fdTarget(0) ?? 'closed';
    const before = standardInput();
    const player = new MpvPlayer({ onEvent() {} });
    player.setProperty('gpu-sw', 'yes');
    player.setProperty('ao', 'null');
    if (!player.attach(host.handle(host.create(200, 200)))) throw new Error('attach failed');
    process.kill(${xvfb.process.pid}, 'SIGKILL');
    sleep(300).then(async () => {
      player.command('loadfile', 'av://lavfi:testsrc2=s=160x120:r=25:d=5');
      await sleep(1500);
      console.log(JSON.stringify({ before, after: standardInput() }));
      process.exit(0);
    });
  `, { env: { DISPLAY: xvfb.display } });
  xvfb.stop();
  assert.equal(result.status, 0, result.stderr);
  const { before, after } = JSON.parse(result.stdout);
  assert.equal(after, before);
});
