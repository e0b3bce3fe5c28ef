'use strict';
// A busy event loop: synchronous work in slices of `sliceMs`, one slice per
// turn (setImmediate), as an app that keeps its JavaScript thread loaded.
// Timers, I/O and the add-on's notifications run between two slices.
function busyLoop(sliceMs) {
  const sliceNs = BigInt(Math.round(sliceMs * 1e6));
  let running = true;
  let slices = 0;
  const slice = () => {
    if (!running) return;
    const until = process.hrtime.bigint() + sliceNs;
    while (process.hrtime.bigint() < until) {
      // busy
    }
    slices++;
    setImmediate(slice);
  };
  setImmediate(slice);
  return {
    stop() {
      running = false;
    },
    get slices() {
      return slices;
    },
  };
}

module.exports = { busyLoop };
