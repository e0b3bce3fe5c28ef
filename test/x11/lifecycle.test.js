'use strict';
// Creating and collecting players against the real libmpv: every live mpv
// handle owns one libmpv core thread, so the thread list shows what exists.
const test = require('node:test');
const assert = require('node:assert/strict');
const addon = require('../../testkit/addon');
const { collect, collectUntil } = require('../../testkit/gc');
const { mpvCoreThreads } = require('../../testkit/proc');
const { runChild, caseFile } = require('../support/child');
const { waitFor } = require('../../testkit/playback');

const { MpvPlayer } = addon.load();
const onEvent = () => {};

// libmpv's core thread names itself once it runs, which on a busy machine
// may come a little after mpv_create has returned.
// No collection meanwhile: that could take the players being counted.
const coreThreadsReach = (count) => waitFor(() => mpvCoreThreads() === count, { what: `${count} core threads`, deadlineMs: 10_000, everyMs: 5 });

test('a new player holds a created mpv handle and calls nothing', async () => {
  const before = mpvCoreThreads();
  let calls = 0;
  const player = new MpvPlayer({ onEvent() { calls++; } }, 1, 2);
  assert.ok(player instanceof MpvPlayer);
  await coreThreadsReach(before + 1);
  // Not initialised yet: libmpv answers property reads with an error.
  assert.equal(player.getProperty('idle-active'), null);
  assert.equal(calls, 0);
});

test('a failed construction throws from new and destroys what it made', async () => {
  const throwing = { get onEvent() { throw new RangeError('getter says no'); } };
  const proxy = new Proxy({}, { get() { throw new SyntaxError('trap says no'); } });
  const cases = [
    { label: 'no argument', args: [], error: TypeError },
    { label: 'undefined', args: [undefined], error: TypeError },
    { label: 'null', args: [null], error: TypeError },
    // The host's own refusal of a thread-safe function's function.
    { label: 'no onEvent', args: [{}], error: Error, message: 'Invalid argument' },
    { label: 'a string onEvent', args: [{ onEvent: 'not a function' }], error: Error, message: 'Invalid argument' },
    { label: 'a number', args: [5], error: Error },
    { label: 'a throwing getter', args: [throwing], error: RangeError, message: 'getter says no' },
    { label: 'a throwing proxy', args: [proxy], error: SyntaxError, message: 'trap says no' },
  ];
  const before = mpvCoreThreads();
  for (const { label, args, error, message } of cases) {
    assert.throws(() => new MpvPlayer(...args), (e) => {
      assert.equal(e.constructor, error, label);
      if (error === Error) assert.ok(!(e instanceof TypeError), `${label} throws a plain Error`);
      if (message) assert.equal(e.message, message, label);
      return true;
    });
    assert.equal(mpvCoreThreads(), before, `${label} leaves no mpv handle behind`);
  }
  // The count above would stay put if it missed libmpv's threads: a live
  // player shows in it (players of earlier tests may be collected meanwhile,
  // so only this one is sure to be there).
  const control = new MpvPlayer({ onEvent });
  await waitFor(() => mpvCoreThreads() >= 1, { what: "a live player's core thread", deadlineMs: 10_000, everyMs: 5 });
  assert.ok(control instanceof MpvPlayer);
});

test('onEvent is read once, through getters and from functions as options', () => {
  let reads = 0;
  const options = { get onEvent() { reads++; return onEvent; } };
  new MpvPlayer(options);
  assert.equal(reads, 1);

  const inherited = Object.create({ onEvent });
  assert.ok(new MpvPlayer(inherited) instanceof MpvPlayer, 'an inherited onEvent counts');

  const fn = () => {};
  fn.onEvent = onEvent;
  assert.ok(new MpvPlayer(fn) instanceof MpvPlayer, 'a function is used like any object');
});

test('a subclass constructs players the same way', () => {
  class Player extends MpvPlayer {
    constructor() {
      super({ onEvent });
      this.extra = true;
    }
  }
  const player = new Player();
  assert.ok(player instanceof MpvPlayer);
  assert.equal(player.extra, true);
  assert.equal(player.setProperty('volume', '50'), 0, 'the handle takes options');
  assert.throws(() => Player.call({}), TypeError);
});

test('a collected player terminates its mpv handle', async () => {
  await collect();
  const before = mpvCoreThreads();
  (() => {
    for (let i = 0; i < 5; i++) new MpvPlayer({ onEvent });
  })();
  await coreThreadsReach(before + 5);
  // Players of earlier tests may still be collected meanwhile: at most `before` remain.
  assert.ok(await collectUntil(() => mpvCoreThreads() <= before, 200), 'every handle was terminated');
});

// A live player's thread-safe function keeps the event loop running. The
// script arms an unreferenced timer: it can only fire while something else
// keeps the loop alive.
test('the event loop stays alive exactly while a player lives', () => {
  const alive = runChild(`
    const { MpvPlayer } = require(process.env.TESTKIT + '/addon').load();
    globalThis.player = new MpvPlayer({ onEvent() {} });
    setTimeout(() => { console.log('kept alive'); process.exit(0); }, 50).unref();
  `);
  assert.equal(alive.stdout, 'kept alive', alive.stderr);

  const released = runChild(`
    const { MpvPlayer } = require(process.env.TESTKIT + '/addon').load();
    let player = new MpvPlayer({ onEvent() {} });
    setTimeout(() => { player = null; gc(); setImmediate(gc); }, 10);
    process.on('exit', (code) => console.log('exited', code));
  `);
  assert.deepEqual([released.status, released.stdout], [0, 'exited 0'], released.stderr);

  const failed = runChild(`
    const { MpvPlayer } = require(process.env.TESTKIT + '/addon').load();
    try { new MpvPlayer({}); } catch { console.log('threw'); }
    setTimeout(() => console.log('kept alive'), 2000).unref();
  `);
  assert.deepEqual([failed.status, failed.stdout], [0, 'threw'], 'a failed construction holds no loop');
});

// As apps write it: onEvent reads its own player, made in a plain function.
// The script holds it through a property until onEvent has answered, then
// lets go. Collections run only while something else keeps the loop alive,
// so the script ends on its own only once the collector has destroyed the
// player: its hold on the loop, libmpv's core thread and the child window
// go with it.
test('a dropped player that its own onEvent refers to is collected, with libmpv and its window', () => {
  const result = runChild(caseFile(__dirname, 'lifecycle-self-referring'), { timeoutMs: 30_000 });
  assert.equal(result.signal, null, 'the script ended on its own');
  assert.deepEqual(JSON.parse(result.stdout), { code: 0, answered: true, coreThreadsWhileAlive: 1, coreThreads: 0, windows: 0 }, result.stderr);
});

test('players live in worker threads and die with them', () => {
  const result = runChild(caseFile(__dirname, 'lifecycle-workers'));
  assert.deepEqual([result.status, result.stdout], [7, 'function,function,function'], result.stderr);
});
