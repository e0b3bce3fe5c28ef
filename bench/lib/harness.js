'use strict';
// What every phase of the benchmark shares: the build it runs against, the
// benchmark's own add-on, loop turns, and how a phase hands back its result.
//
// run.js starts each phase as a child process with LUMERACK_TEST_BUILD
// naming the build it made, so the test kit (testkit/addon.js) finds the same
// binaries.
const { setImmediate: nextTurn, setTimeout: sleep } = require('node:timers/promises');
const { buildDirectory } = require('../../testkit/addon');
const { piecesOf } = require('../../testkit/paths');

const RESULT_PREFIX = 'BENCH-RESULT ';

function benchNative() {
  return require(piecesOf(buildDirectory()).benchAddon);
}

// The options the add-on sets on its own handle (native/mpv_player.cc, for
// the platform), with the two the benchmark's players get on top (gpu-sw,
// ao=null): the C loop's handle is configured the same way.
const PLAYER_OPTIONS = process.platform === 'win32'
  ? [
    ['vo', 'gpu-next'], ['gpu-api', 'd3d11'], ['hwdec', 'd3d11va'], ['osc', 'no'], ['keep-open', 'yes'], ['idle', 'yes'],
    ['ao', 'null'], ['audio-spdif', 'ac3,eac3,dts,dts-hd,truehd'], ['audio-exclusive', 'yes'], ['drag-and-drop', 'no'],
    ['taskbar-progress', 'no'], ['gpu-sw', 'yes'],
  ]
  : [
    ['vo', 'gpu-next'], ['gpu-api', 'auto'], ['gpu-context', 'x11egl'], ['hwdec', 'auto-safe'], ['osc', 'no'], ['keep-open', 'yes'], ['idle', 'yes'],
    ['ao', 'null'], ['audio-exclusive', 'yes'], ['input-cursor', 'no'],
    ['window-dragging', 'no'], ['gpu-sw', 'yes'],
  ];

// An app's UI thread takes its window messages all the time; node.exe's
// does not. Under Wine, libmpv's window thread waits for this thread to
// take the messages sent to the add-on's child window whenever libmpv
// hides, resizes or destroys its window, and a host window paints itself
// only when its messages are taken. Nothing to do elsewhere.
function runMessageLoop() {
  if (process.platform !== 'win32') return;
  const hostWindow = require('../../testkit/host-window');
  setInterval(() => hostWindow.sync(), 10).unref();
}

// Lets the event loop run `turns` times (notifications are delivered then).
async function turns(count = 1) {
  for (let i = 0; i < count; i++) await nextTurn();
}

function report(result) {
  process.stdout.write(`${RESULT_PREFIX}${JSON.stringify(result)}\n`);
}

function runPhase(main) {
  main().then(
    (result) => {
      report(result);
      process.exit(0);
    },
    (error) => {
      console.error(error.stack || error);
      process.exit(1);
    },
  );
}

module.exports = { RESULT_PREFIX, benchNative, PLAYER_OPTIONS, runMessageLoop, turns, sleep, runPhase };
