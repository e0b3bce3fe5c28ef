'use strict';
// Churn against the libmpv double: players destroyed, batch after batch,
// while eight threads fire wake-ups at each of them, all through libmpv's
// termination of the handle, and one more thread fires a last burst from
// inside it. No notification may touch a freed
// player (AddressSanitizer watches memory; the double's log shows that no
// libmpv call names a handle after its mpv_terminate_destroy).
//
// LUMERACK_CHURN_PLAYERS sets how many (npm run test:churn: 1,000).
const double = require('../../testkit/double');
const test = require('node:test');
const assert = require('node:assert/strict');
const { setTimeout: sleep, setImmediate: nextTurn } = require('node:timers/promises');
const addon = require('../../testkit/addon');
const host = require('../../testkit/host-window');
const { collectUntil } = require('../../testkit/gc');
const { settings } = require('../../testkit/paths');

const { MpvPlayer } = addon.load();
const { EVENT } = double;

// valgrind runs this file too, where eighty storming threads crawl.
const PLAYERS = settings.churnPlayers(settings.underValgrind() ? 20 : 50);
const BATCH = 10;
const STORM_THREADS = 8;
const TERMINATE_THREADS = 1;
const TERMINATE_WAKEUPS_PER_THREAD = 20;

// onEvent calls by handle id. Module-level and keyed by number: the
// handler must not keep its player alive.
const onEventCalls = new Map();
function handlerFor(h) {
  return () => onEventCalls.set(h, (onEventCalls.get(h) ?? 0) + 1);
}

// Makes one batch of attached players with wake-up storms running, and
// drops them at once: only the handles' ids leave this function.
function stormingBatch(hostId) {
  const handles = [];
  for (let i = 0; i < BATCH; i++) {
    const h = double.lastHandle() + 1;
    const player = new MpvPlayer({ onEvent: handlerFor(h) });
    assert.equal(double.lastHandle(), h);
    assert.equal(player.attach(host.handle(hostId), 0, 0, 16, 16), true);
    double.queueEvents(h, 3, EVENT.PROPERTY_CHANGE);
    double.startStorm(h, STORM_THREADS);
    handles.push(h);
  }
  return handles;
}

// Every handle was terminated once, and no call named it afterwards.
function checkNoCallAfterTermination(handles) {
  const calls = double.calls();
  for (const h of handles) {
    const ends = calls.flatMap((c, i) => (c.fn === 'mpv_terminate_destroy' && c.h === h ? [i] : []));
    assert.equal(ends.length, 1, `handle ${h} terminated once`);
    const late = calls.slice(ends[0] + 1).filter((c) => c.h === h);
    assert.deepEqual(late, [], `no libmpv call for handle ${h} after it ended`);
    assert.ok(double.callbackCount(h) >= TERMINATE_THREADS * TERMINATE_WAKEUPS_PER_THREAD, `handle ${h} woke up while it terminated`);
  }
}

test(`${PLAYERS} players destroyed while ${STORM_THREADS} threads each fire wake-ups at them`, { timeout: 30 * 60_000 }, async () => {
  double.reset();
  double.terminateWakeups(TERMINATE_THREADS, TERMINATE_WAKEUPS_PER_THREAD);
  let drained = 0;
  for (let made = 0; made < PLAYERS; made += BATCH) {
    const hostId = host.create(64, 64);
    const handles = stormingBatch(hostId);
    // Let notifications pile up and some of them run.
    await sleep(1);
    await nextTurn();
    assert.ok(await collectUntil(() => double.liveHandles() === 0, 200), 'the batch was collected');
    // The notifications still queued for the freed players run now.
    for (let i = 0; i < 5; i++) await nextTurn();
    checkNoCallAfterTermination(handles);
    drained += handles.filter((h) => onEventCalls.has(h)).length;
    host.destroy(hostId);
    double.reset();
    double.terminateWakeups(TERMINATE_THREADS, TERMINATE_WAKEUPS_PER_THREAD);
  }
  assert.ok(drained > 0, 'queued events reached onEvent for some players before they went');
  double.terminateWakeups(0, 0);
});
