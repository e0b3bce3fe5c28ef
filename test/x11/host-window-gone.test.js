'use strict';
// A host window destroyed before its player: what an app that quits does on
// Linux (windows first, then the environment and its players). libmpv shuts
// the player down when it sees its window go; the player, dropped at any
// moment after, lets it finish instead of ending the whole process. Each
// case runs in a process of its own, since the fault would end it.
const test = require('node:test');
const assert = require('node:assert/strict');
const host = require('../../testkit/host-window');
const { runChild, caseFile, terminateWorkerOnMessage } = require('../support/child');

const skip = process.platform === 'win32' ? 'real libmpv: Linux only' : host.displaySkip();

// The cases share a playing player (cases/host-gone-playing.js).

test('a player dropped right after its host window went leaves the process alive', { skip }, () => {
  for (const delayMs of [0, 10, 50]) {
    const result = runChild(caseFile(__dirname, 'host-gone-drop'), { env: { DELAY_MS: String(delayMs) } });
    assert.deepEqual([result.status, result.signal, result.stdout], [4, null, 'collected'], `${delayMs} ms: ${result.stderr}`);
  }
});

test('a worker terminated right after its host window went leaves the process alive', { skip }, () => {
  const result = terminateWorkerOnMessage(caseFile(__dirname, 'host-gone-worker'));
  assert.deepEqual([result.status, result.signal, result.stdout], [3, null, 'alive'], result.stderr);
});

test('process.exit() right after the host window went ends with its own status', { skip }, () => {
  const result = runChild(caseFile(__dirname, 'host-gone-exit'));
  assert.deepEqual([result.status, result.signal], [6, null], result.stderr);
});

// libmpv's "auto" GPU context also probes Wayland, DRM and Vulkan display
// contexts; with the X server gone, that probing closed the host's standard
// input. The add-on keeps libmpv to X11's context.
test('the X server going away leaves the host process its standard input', { skip }, async () => {
  const { startXvfb } = require('../../scripts/lib/xvfb');
  const xvfb = await startXvfb({ width: 320, height: 240 });
  const result = runChild(caseFile(__dirname, 'host-gone-x-server'), { env: { DISPLAY: xvfb.display, XVFB_PID: String(xvfb.process.pid) } });
  xvfb.stop();
  assert.equal(result.status, 0, result.stderr);
  const { before, after } = JSON.parse(result.stdout);
  assert.equal(after, before);
});
