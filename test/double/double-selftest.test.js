'use strict';
// The libmpv double itself, driven through the helper's probe (no add-on):
// what the add-on's tests conclude from the double is only as good as this.
const { describe, test, beforeEach, afterEach } = require('node:test');
const assert = require('node:assert/strict');
const { setTimeout: sleep } = require('node:timers/promises');
const double = require('../../testkit/double');
const host = require('../../testkit/host-window');

const { probe, EVENT, ERROR, FORMAT } = double;
const withoutThread = ({ thread, ...rest }) => rest;

// Waits (bounded) until `condition()` holds; the result is asserted by the caller.
async function eventually(condition, rounds = 500) {
  for (let i = 0; i < rounds && !condition(); i++) await sleep(2);
  return condition();
}

beforeEach(() => assert.equal(double.reset(), 0, 'an earlier test left a handle alive'));
afterEach(() => assert.equal(double.liveHandles(), 0));

describe('call log', () => {
  test('records every call, in order, with its arguments and result', () => {
    const unfreedBefore = double.unfreedStrings();
    const h = probe.create();
    assert.equal(h, double.lastHandle());
    probe.setOptionWid(h, 123456);
    probe.setOptionString(h, 'vo', 'null');
    probe.setPropertyString(h, 'pause', 'yes');
    probe.initialize(h);
    assert.deepEqual(probe.getProperty(h, 'wid'), { status: 0, value: '123456' });
    assert.deepEqual(probe.getProperty(h, 'nothing'), { status: ERROR.PROPERTY_NOT_FOUND, value: null });
    probe.commandAsync(h, 7, ['loadfile', 'a "b"\\c.mp4']);
    assert.deepEqual(probe.waitEvent(h), { event: EVENT.COMMAND_REPLY, error: 0, replyUserdata: 7 });
    assert.deepEqual(probe.waitEvent(h), { event: EVENT.NONE, error: 0, replyUserdata: 0 });
    probe.terminate(h);

    const calls = double.calls();
    assert.ok(calls.every((c) => c.thread === double.currentThread()));
    assert.deepEqual(calls.map(withoutThread), [
      { fn: 'mpv_create', h, args: [], ret: h },
      { fn: 'mpv_set_option', h, args: ['wid', FORMAT.INT64, '123456'], ret: 0 },
      { fn: 'mpv_set_option_string', h, args: ['vo', 'null'], ret: 0 },
      { fn: 'mpv_set_property_string', h, args: ['pause', 'yes'], ret: 0 },
      { fn: 'mpv_initialize', h, args: [], ret: 0 },
      { fn: 'mpv_get_property', h, args: ['wid', FORMAT.STRING], ret: 0, out: '123456' },
      { fn: 'mpv_free', h: null, args: ['123456'], ret: null, known: true },
      { fn: 'mpv_get_property', h, args: ['nothing', FORMAT.STRING], ret: ERROR.PROPERTY_NOT_FOUND, out: null },
      { fn: 'mpv_command_async', h, args: ['loadfile', 'a "b"\\c.mp4'], ret: 0, id: 7 },
      { fn: 'mpv_wait_event', h, args: [0], ret: EVENT.COMMAND_REPLY, id: 7 },
      { fn: 'mpv_wait_event', h, args: [0], ret: EVENT.NONE },
      // Whether its wid names a window as it terminates: 123456 names none.
      { fn: 'mpv_terminate_destroy', h, args: [], ret: null, widExists: false },
    ]);
    assert.equal(double.unfreedStrings(), unfreedBefore);
  });

  test('handle ids count from 1 again after a reset', () => {
    const first = probe.create();
    const second = probe.create();
    assert.equal(second, first + 1);
    probe.terminate(first);
    probe.terminate(second);
    double.reset();
    const again = probe.create();
    assert.equal(again, 1);
    probe.terminate(again);
  });
});

describe('scripted results', () => {
  const cases = [
    {
      name: 'mpv_create returns NULL while the create-null count lasts',
      run() {
        double.failCreate(2);
        const results = [probe.create(), probe.create(), probe.create()];
        assert.deepEqual(results.slice(0, 2), [null, null]);
        assert.equal(results[2], 1);
        assert.deepEqual(double.calls().map((c) => c.ret), [null, null, 1]);
        probe.terminate(results[2]);
      },
    },
    {
      name: 'mpv_initialize returns the configured status',
      run(h) {
        double.setInitializeStatus(ERROR.UNINITIALIZED);
        assert.equal(probe.initialize(h), ERROR.UNINITIALIZED);
      },
    },
    {
      name: 'a forced failure of mpv_command_async queues no reply and wakes nobody',
      run(h) {
        probe.setWakeup(h, true);
        const wakeups = double.callbackCount(h);
        double.forceStatus('mpv_command_async', ERROR.INVALID_PARAMETER);
        assert.equal(probe.commandAsync(h, 1, ['stop']), ERROR.INVALID_PARAMETER);
        assert.equal(double.pendingEvents(h), 0);
        assert.equal(double.callbackCount(h), wakeups);
        double.clearStatus('mpv_command_async');
        assert.equal(probe.commandAsync(h, 2, ['stop']), 0);
        assert.equal(double.pendingEvents(h), 1);
        assert.equal(double.callbackCount(h), wakeups + 1);
      },
    },
    {
      name: 'a forced failure of a setter stores nothing',
      run(h) {
        double.forceStatus('mpv_set_property_string', ERROR.PROPERTY_UNAVAILABLE);
        assert.equal(probe.setPropertyString(h, 'pause', 'yes'), ERROR.PROPERTY_UNAVAILABLE);
        assert.equal(probe.getProperty(h, 'pause').status, ERROR.PROPERTY_NOT_FOUND);
      },
    },
    {
      name: 'a forced failure of mpv_get_property hands out no string',
      run(h) {
        probe.setOptionString(h, 'vo', 'null');
        double.forceStatus('mpv_get_property', ERROR.PROPERTY_ERROR);
        assert.deepEqual(probe.getProperty(h, 'vo'), { status: ERROR.PROPERTY_ERROR, value: null });
        assert.ok(!double.calls().some((c) => c.fn === 'mpv_free'));
      },
    },
    {
      name: 'queued events come out in order, after one wake-up, then NONE',
      run(h) {
        probe.setWakeup(h, true);
        const wakeups = double.callbackCount(h);
        assert.equal(double.queueEvents(h, 2, EVENT.FILE_LOADED), 2);
        double.setReplyError(ERROR.LOADING_FAILED);
        probe.commandAsync(h, 9, ['loadfile', 'x']);
        assert.equal(double.pendingEvents(h), 3);
        assert.equal(double.callbackCount(h), wakeups + 2);
        const events = [1, 2, 3, 4].map(() => probe.waitEvent(h));
        assert.deepEqual(events.map((e) => e.event), [EVENT.FILE_LOADED, EVENT.FILE_LOADED, EVENT.COMMAND_REPLY, EVENT.NONE]);
        assert.deepEqual(events[2], { event: EVENT.COMMAND_REPLY, error: ERROR.LOADING_FAILED, replyUserdata: 9 });
        assert.equal(double.pendingEvents(h), 0);
      },
    },
  ];
  for (const { name, run } of cases) {
    test(name, () => {
      if (run.length === 0) return run();
      const h = probe.create();
      try {
        run(h);
      } finally {
        probe.terminate(h);
      }
    });
  }

  test('an unknown function name cannot be forced', () => {
    assert.throws(() => double.forceStatus('mpv_frobnicate', -1), TypeError);
    assert.throws(() => double.wakeupsDuring('mpv_frobnicate', 1, 1), TypeError);
  });
});

describe('wake-ups', () => {
  test('installing a callback calls it once at once, and bursts count every call', () => {
    const h = probe.create();
    probe.setWakeup(h, true);
    assert.equal(probe.wakeups(h).calls, 1);
    assert.equal(double.fireWakeups(h, 4, 25), 100);
    assert.equal(probe.wakeups(h).calls, 101);
    assert.equal(double.callbackCount(h), 101);
    probe.terminate(h);
  });

  test('wakeupsDuring fires from inside the next call of that function only', () => {
    const h = probe.create();
    probe.setWakeup(h, true);
    double.wakeupsDuring('mpv_set_property_string', 3, 10);
    probe.setPropertyString(h, 'pause', 'yes');
    assert.equal(double.callbackCount(h), 1 + 30);
    probe.setPropertyString(h, 'pause', 'no');
    assert.equal(double.callbackCount(h), 1 + 30);
    probe.terminate(h);
  });

  test('no callback runs after mpv_set_wakeup_callback(NULL) returns, even under a storm', async () => {
    const h = probe.create();
    probe.setWakeup(h, true);
    double.startStorm(h, 4);
    assert.ok(await eventually(() => probe.wakeups(h).calls > 200), 'the storm never called the callback');
    probe.setWakeup(h, false);
    const callsAtRemoval = probe.wakeups(h).calls;
    await sleep(20);
    assert.equal(double.fireWakeups(h, 2, 10), 0);
    assert.equal(probe.wakeups(h).late, 0);
    assert.equal(probe.wakeups(h).calls, callsAtRemoval);
    assert.equal(double.stopStorm(h), 4);
    probe.terminate(h);
  });

  test('mpv_terminate_destroy fires the terminate wake-ups, then stops storms for good', async () => {
    double.terminateWakeups(4, 50);
    const h = probe.create();
    probe.setWakeup(h, true);
    double.startStorm(h, 2);
    const before = probe.wakeups(h).calls;
    probe.terminate(h);
    const after = probe.wakeups(h).calls;
    assert.ok(after >= before + 200, `only ${after - before} wake-ups during terminate`);
    assert.equal(double.callbackCount(h), after);
    await sleep(20);
    assert.equal(probe.wakeups(h).calls, after, 'a wake-up arrived after the handle was destroyed');
    assert.equal(double.liveHandles(), 0);
    assert.throws(() => double.fireWakeups(h, 1, 1), /not alive/);
  });

  test('terminate wake-ups reach nobody once the callback is removed', () => {
    double.terminateWakeups(4, 50);
    const h = probe.create();
    probe.setWakeup(h, true);
    probe.setWakeup(h, false);
    probe.terminate(h);
    assert.equal(double.callbackCount(h), 1);
  });
});

describe('X11 helper', { skip: (process.platform === 'win32' && 'X11 only') || host.displaySkip() }, () => {
  // X11 windows have no style bits: the style given is a Win32 window's.
  test('a host window reports its size, colour and state', () => {
    const id = host.create(64, 48, 0x12cf0000, 0x3366cc);
    try {
      host.sync();
      assert.equal(host.exists(id), true);
      assert.equal(host.mapped(id), true);
      assert.deepEqual(host.geometry(id), { x: 0, y: 0, width: 64, height: 48 });
      assert.deepEqual(host.children(id), []);
      assert.equal(host.windowClass(id), null);
      const image = host.pixels(id, 0, 0, 64, 48);
      assert.equal(image.data.length, 64 * 48 * 4);
      for (let i = 0; i < 64 * 48; i++) {
        assert.deepEqual([...image.data.subarray(i * 4, i * 4 + 4)], [0x33, 0x66, 0xcc, 255], `pixel ${i}`);
      }
    } finally {
      assert.equal(host.destroy(id), true);
    }
    assert.equal(host.exists(id), false);
  });

  test('invalid window ids give null or false, never a crash', () => {
    const gone = host.create(8, 8, 0, 0);
    host.destroy(gone);
    for (const id of [gone, 0, -1, 1.5, 2 ** 32, 'x', undefined]) {
      assert.equal(host.exists(id), false, `exists(${id})`);
      assert.equal(host.destroy(id), false, `destroy(${id})`);
      for (const query of ['mapped', 'windowClass', 'children', 'geometry']) {
        assert.equal(host[query](id), null, `${query}(${id})`);
      }
      assert.equal(host.pixels(id, 0, 0, 1, 1), null, `pixels(${id})`);
    }
    assert.equal(host.sync(), true);
  });
});
