'use strict';
// onEvent notifications: libmpv's wake-ups, from its own threads, become one
// onEvent() call per drained burst on the JavaScript thread. libmpv is the
// test double here, so that wake-ups and events can be made on demand.
const double = require('../../testkit/double');
const test = require('node:test');
const assert = require('node:assert/strict');
const { setImmediate: nextTurn, setTimeout: sleep } = require('node:timers/promises');
const addon = require('../../testkit/addon');
const host = require('../../testkit/host-window');
const { collect, collectUntil } = require('../../testkit/gc');
const { runChild, caseFile } = require('../support/child');

const { MpvPlayer } = addon.load();
const { EVENT, ERROR } = double;

// A player attached to a host window, with its onEvent calls recorded.
// The handler closes over `record` only, never over the player, so that
// the player can be collected.
function attachedPlayer() {
  const record = { calls: [], insideMethod: false };
  const player = new MpvPlayer({
    onEvent(...args) {
      record.calls.push({ args, self: this, insideMethod: record.insideMethod });
    },
  });
  const h = double.lastHandle();
  assert.equal(player.attach(host.handle(host.create(320, 240)), 0, 0, 100, 100), true);
  return { player, h, record };
}

// Lets every queued notification run.
async function settle() {
  for (let i = 0; i < 5; i++) await nextTurn();
}

const waits = (h) => double.calls().filter((c) => c.fn === 'mpv_wait_event' && c.h === h);

test.beforeEach(() => double.reset());
test.after(() => collect());

test('a burst of events and wake-ups gives one onEvent call with no arguments', async () => {
  const { player, h, record } = attachedPlayer();
  await settle(); // the wake-up that registration itself makes
  double.clearCalls();

  double.queueEvents(h, 5, EVENT.PROPERTY_CHANGE); // fires one wake-up
  assert.equal(double.fireWakeups(h, 3, 1), 3, 'three more wake-ups from three threads');
  assert.deepEqual(record.calls, [], 'nothing runs before the JavaScript thread is free');
  await settle();

  assert.equal(record.calls.length, 1);
  assert.deepEqual(record.calls[0].args, []);
  assert.equal(record.calls[0].self, undefined);
  assert.equal(double.pendingEvents(h), 0);
  // Four notifications: the first drains five events and the NONE after
  // them, the other three each find the queue empty at once.
  assert.deepEqual(waits(h).map((c) => c.ret), [...Array(5).fill(EVENT.PROPERTY_CHANGE), 0, 0, 0, 0]);
  assert.ok(waits(h).every((c) => c.args[0] === 0 && c.thread === double.currentThread()), 'never waits, always on this thread');
  assert.ok(player instanceof MpvPlayer); // alive to the end
});

test('a drain that finds no event calls nothing', async () => {
  const { player, h, record } = attachedPlayer();
  double.fireWakeups(h, 4, 10);
  await settle();
  assert.deepEqual(record.calls, []);
  assert.ok(waits(h).length >= 1, 'the notifications did drain');
  assert.ok(player instanceof MpvPlayer);
});

test('a drain takes every event queued before it, however many', async () => {
  const { player, h, record } = attachedPlayer();
  await settle();
  double.queueEvents(h, 10_000, EVENT.PROPERTY_CHANGE);
  await settle();
  assert.equal(record.calls.length, 1);
  assert.equal(double.pendingEvents(h), 0);
  assert.ok(player instanceof MpvPlayer);
});

test('wake-ups during a libmpv call only post: onEvent runs after the method', async () => {
  const { player, h, record } = attachedPlayer();
  await settle();
  double.queueEvents(h, 2, EVENT.PROPERTY_CHANGE);
  double.wakeupsDuring('mpv_get_property', 4, 25);
  record.insideMethod = true;
  player.getProperty('pause');
  record.insideMethod = false;
  assert.deepEqual(record.calls, []);
  await settle();
  assert.equal(record.calls.length, 1);
  assert.equal(record.calls[0].insideMethod, false);
  assert.ok(double.callbackCount(h) >= 100, 'the hundred wake-ups did happen during the call');
});

test('every command that libmpv accepts is followed by an onEvent call', async () => {
  const { player, h, record } = attachedPlayer();
  await settle();
  for (let i = 1; i <= 3; i++) {
    assert.equal(player.command('loadfile', `clip${i}.mp4`), 0);
    await settle();
    assert.equal(record.calls.length, i, `after command ${i}`);
  }
  double.forceStatus('mpv_command_async', ERROR.INVALID_PARAMETER);
  assert.equal(player.command('nonsense'), ERROR.INVALID_PARAMETER);
  await settle();
  assert.equal(record.calls.length, 3, 'a refused command makes no event');
  assert.equal(double.pendingEvents(h), 0);
});

test('the function given at construction is the one called', async () => {
  const calls = [];
  const options = { onEvent: () => calls.push('original') };
  const player = new MpvPlayer(options);
  const h = double.lastHandle();
  options.onEvent = () => calls.push('replacement');
  // The player keeps it on its own object, hidden and fixed.
  assert.deepEqual(Object.keys(player), []);
  const keys = Object.getOwnPropertySymbols(player);
  assert.equal(keys.length, 1);
  assert.throws(() => { player[keys[0]] = () => calls.push('assigned'); }, TypeError);
  assert.throws(() => Object.defineProperty(player, keys[0], { value: () => calls.push('defined') }), TypeError);
  assert.throws(() => delete player[keys[0]], TypeError);
  player.attach(host.handle(host.create(64, 64)));
  double.queueEvents(h, 1, EVENT.IDLE);
  await settle();
  assert.deepEqual(calls, ['original']);
  assert.ok(player instanceof MpvPlayer);
});

test('no wake-up and no notification exists before attach', async () => {
  let calls = 0;
  const player = new MpvPlayer({ onEvent: () => calls++ });
  const h = double.lastHandle();
  double.queueEvents(h, 3, EVENT.IDLE);
  await settle();
  assert.equal(calls, 0);
  assert.ok(player instanceof MpvPlayer);
  assert.equal(double.pendingEvents(h), 3, 'nothing drained the queue');
  assert.deepEqual(double.calls().filter((c) => c.fn === 'mpv_set_wakeup_callback'), []);
});

// How apps write it: onEvent reads the player it belongs to, and once open()
// has returned nothing else refers to that player. The thread-safe function
// must not hold onEvent from outside the JavaScript heap, or the closure
// keeps the player, libmpv and its window for good. Each case makes its
// player in a plain function (a suspended async function may keep a dropped
// object reachable); the test holds it through a property only until
// onEvent has run, since the collector may take it at any turn after that.
const keptElsewhere = [];
const DROPPED_PLAYERS = [
  {
    label: 'an onEvent that refers to its own player',
    open(hostId, reads) {
      const player = new MpvPlayer({ onEvent() { reads.push(player.getProperty('pause')); } });
      player.attach(host.handle(hostId), 0, 0, 100, 100);
      return player;
    },
  },
  {
    label: 'an onEvent that outlives its player',
    open(hostId, reads) {
      const onEvent = () => reads.push('called');
      keptElsewhere.push(onEvent);
      const player = new MpvPlayer({ onEvent });
      player.attach(host.handle(hostId), 0, 0, 100, 100);
      return player;
    },
  },
];

const terminations = (h) => double.calls().filter((c) => c.fn === 'mpv_terminate_destroy' && c.h === h);

test('a dropped player is collected whatever its onEvent refers to', async (t) => {
  for (const { label, open } of DROPPED_PLAYERS) {
    await t.test(label, async () => {
      const hostId = host.create(160, 120);
      const reads = [];
      const held = { player: open(hostId, reads) };
      const h = double.lastHandle();
      assert.equal(host.children(hostId).length, 1, 'attached');
      await settle();
      reads.length = 0;
      double.queueEvents(h, 2, EVENT.IDLE);
      await settle();
      assert.equal(reads.length, 1, 'onEvent ran, and the player answered it');

      held.player = null;
      assert.ok(await collectUntil(() => terminations(h).length > 0), 'the player was collected');
      assert.equal(terminations(h).length, 1, 'its libmpv handle terminated once');
      host.sync();
      assert.deepEqual(host.children(hostId), [], 'its child window is gone');
      host.destroy(hostId);
    });
  }
});

// The wrapper holds the player's object weakly. A collection takes the
// object at once, while its finaliser may run only later; a notification
// queued before the collection is delivered after it, before or after the
// finaliser. Either way there is nobody left to tell.
test('a notification delivered after its player\'s object was collected calls nothing', async (t) => {
  const reads = [];
  const held = {};
  let h;
  let ref;
  (() => {
    const onEvent = () => reads.push('called');
    keptElsewhere.push(onEvent);
    held.player = new MpvPlayer({ onEvent });
    h = double.lastHandle();
    held.player.attach(host.handle(host.create(64, 64)), 0, 0, 32, 32);
    ref = new WeakRef(held.player);
  })();
  await settle(); // a WeakRef keeps its target until the end of the turn that made it
  reads.length = 0;
  double.clearCalls();

  double.queueEvents(h, 3, EVENT.IDLE); // posts a notification, not yet delivered
  held.player = null;
  globalThis.gc();
  assert.equal(ref.deref(), undefined, 'the collection took the player\'s object');
  const finalisedAtOnce = terminations(h).length > 0;
  t.diagnostic(`finaliser ${finalisedAtOnce ? 'ran within the collection' : 'still to run as the notification came'}`);
  assert.ok(await collectUntil(() => terminations(h).length > 0), 'the player was finalised');
  await settle();

  assert.deepEqual(reads, [], 'onEvent was not called');
  const calls = double.calls().filter((c) => c.h === h).map((c) => c.fn);
  assert.deepEqual(calls, ['mpv_terminate_destroy'], 'nothing but the destructor reached libmpv');
});

// libmpv may call the wake-up callback while mpv_terminate_destroy runs; the
// player releases its thread-safe function only afterwards, so those
// notifications arrive once the player has been freed. They must touch
// neither the player nor libmpv (AddressSanitizer watches the first).
test('notifications that arrive after their player was destroyed do nothing', async () => {
  double.terminateWakeups(4, 25);
  const handles = [];
  (() => {
    for (let i = 0; i < 20; i++) handles.push(attachedPlayer().h);
  })();
  assert.ok(await collectUntil(() => double.liveHandles() === 0), 'all players were collected');
  await settle();
  const calls = double.calls();
  for (const h of handles) {
    const end = calls.findIndex((c) => c.fn === 'mpv_terminate_destroy' && c.h === h);
    assert.ok(end >= 0, `handle ${h} terminated`);
    assert.deepEqual(calls.slice(end + 1).filter((c) => c.h === h), [], `no libmpv call for handle ${h} after it ended`);
    assert.ok(double.callbackCount(h) >= 100, `handle ${h} woke up while it terminated`);
  }
});

test('players destroyed while wake-ups stream in from eight threads', async () => {
  (() => {
    for (let i = 0; i < 10; i++) {
      const { h } = attachedPlayer();
      double.queueEvents(h, 3, EVENT.IDLE);
      double.startStorm(h, 8);
    }
  })();
  await sleep(5);
  assert.ok(await collectUntil(() => double.liveHandles() === 0), 'all players were collected');
  await settle();
});

test('the host ends normally while wake-ups are in flight', () => {
  const cases = {
    'process.exit': 'events-end-exit',
    'a terminated worker': 'events-end-worker-terminated',
  };
  for (const [label, name] of Object.entries(cases)) {
    const result = runChild(caseFile(__dirname, name));
    assert.deepEqual([result.status, result.signal], [5, null], `${label}: ${result.stderr}`);
  }
});
