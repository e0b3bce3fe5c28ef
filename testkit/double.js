'use strict';
// The libmpv test double, scripted from tests.
//
// REQUIRE THIS MODULE BEFORE ANYTHING REQUIRES THE ADD-ON. Requiring it
// loads the double (build/.../test/double/libmpv.so.2) globally under the
// soname libmpv.so.2, so the add-on loaded afterwards binds its libmpv calls
// to the double instead of the system's libmpv. An add-on loaded earlier is
// already bound to the real library; this module refuses to load then.
//
// Handles are named by the double's ids (1, 2, 3... since the last reset).
const { addonPath } = require('./addon');
const { testBinaries, load: loadHelper } = require('./helper');
const { EVENT, ERROR, FORMAT } = require('./client-api');

const addonLoaded = Object.keys(require.cache).some((file) => file === addonPath() || file.endsWith('lumerack_mpv.node'));
if (addonLoaded) {
  throw new Error('the add-on was loaded before testkit/double.js: it is bound to the real libmpv');
}
const native = loadHelper();
native.loadDouble(testBinaries().double);

// Calls about a handle answer -1 when it is not alive; a test naming a dead
// handle has a bug of its own, so say so instead of returning -1.
function onLiveHandle(what, h, result) {
  if (result < 0) throw new Error(`${what}: handle ${h} is not alive in the libmpv double`);
  return result;
}

module.exports = {
  // libmpv's client API constants (testkit/client-api.js), which tests name.
  EVENT,
  ERROR,
  FORMAT,
  // Clears log and scripting; returns the number of handles still alive.
  reset: () => native.reset(),
  // The next n mpv_create calls return NULL.
  failCreate: (n) => native.setCreateNull(n),
  setInitializeStatus: (status) => native.setInitializeStatus(status),
  // Later calls of the mpv function `fn` return `status`; a negative one
  // fails them before they do anything.
  forceStatus: (fn, status) => native.forceStatus(fn, status),
  // Forgets the forced status of `fn`, or of every function without `fn`.
  clearStatus: (fn) => native.clearStatus(fn),
  // `error` of later MPV_EVENT_COMMAND_REPLY events.
  setReplyError: (error) => native.setReplyError(error),
  // Queues n events, then fires one wake-up on this thread.
  queueEvents: (h, n, eventId) => onLiveHandle('queueEvents', h, native.queueEvents(h, n, eventId)),
  pendingEvents: (h) => onLiveHandle('pendingEvents', h, native.pendingEvents(h)),
  // k threads × n wake-ups, joined; returns the callback invocations made.
  fireWakeups: (h, k, n) => onLiveHandle('fireWakeups', h, native.fireWakeups(h, k, n)),
  // The next call of `fn` fires k × n wake-ups from k threads while it runs.
  wakeupsDuring: (fn, k, n) => native.wakeupsDuring(fn, k, n),
  // Every later mpv_terminate_destroy fires k × n wake-ups before freeing.
  terminateWakeups: (k, n) => native.terminateWakeups(k, n),
  // k threads fire wake-ups without pause until stopStorm or terminate.
  startStorm: (h, k) => onLiveHandle('startStorm', h, native.startStorm(h, k)),
  stopStorm: (h) => onLiveHandle('stopStorm', h, native.stopStorm(h)),
  // The call log, oldest first.
  calls: () => JSON.parse(native.logJson()),
  clearCalls: () => native.clearLog(),
  liveHandles: () => native.liveHandles(),
  lastHandle: () => native.lastHandleId(),
  // Wake-up callback invocations on a handle, also after it was destroyed.
  callbackCount: (h) => {
    const count = native.callbackCount(h);
    if (count < 0) throw new Error(`callbackCount: the libmpv double never had handle ${h} since the last reset`);
    return count;
  },
  // Strings from mpv_get_property not yet passed to mpv_free (process-wide).
  unfreedStrings: () => native.unfreedStrings(),
  // This thread's number as the log's "thread" shows it.
  currentThread: () => native.currentThread(),
  // Calls the double's mpv_* functions directly, to test the double itself.
  probe: {
    create: () => native.probeCreate(),
    initialize: (h) => native.probeInitialize(h),
    setOptionWid: (h, wid) => native.probeSetOptionWid(h, wid),
    setOptionString: (h, name, value) => native.probeSetOptionString(h, name, value),
    setPropertyString: (h, name, value) => native.probeSetPropertyString(h, name, value),
    getProperty: (h, name) => native.probeGetProperty(h, name),
    commandAsync: (h, replyId, words) => native.probeCommandAsync(h, replyId, words),
    waitEvent: (h, timeout = 0) => native.probeWaitEvent(h, timeout),
    setWakeup: (h, enabled) => native.probeSetWakeup(h, enabled),
    wakeups: (h) => native.probeWakeups(h),
    terminate: (h) => native.probeTerminate(h),
  },
};
