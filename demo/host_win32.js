'use strict';
// The demo's host window on Windows: demo_host_window.node, a window on this
// JavaScript thread, whose messages a timer handles as an app's message
// loop would. npm run demo:win runs the demo this way under Wine.
const fs = require('node:fs');
const { win32 } = require('../testkit/paths');

const HOST_WINDOW = win32.demoHost;
const PUMP_MS = 10;

// The cross-built add-on (build/win32-x64, where node-gyp-build does not
// look), loaded as the package loads its own: libmpv-2.dll from
// LUMERACK_MPV_LIBMPV_DIR or beside the executable.
const loadAddon = () => require('../testkit/addon').load();

async function openHostWindow({ width, height, screenshotFile }) {
  if (!fs.existsSync(HOST_WINDOW)) {
    throw new Error(`${HOST_WINDOW} is missing: run "npm run demo:win", which builds it`);
  }
  const native = require(HOST_WINDOW);
  const handle = native.create(width, height);
  let closed = () => {};
  const pump = setInterval(() => {
    if (!native.pump()) {
      clearInterval(pump);
      closed();
    }
  }, PUMP_MS);
  native.pump();
  return {
    handle,
    headless: screenshotFile !== undefined,
    screenshotFile: screenshotFile ?? null,
    describe: 'a Win32 host window',
    screenshot: async () => {
      native.pump();
      const { width: w, height: h, data } = native.shot();
      return { width: w, height: h, pixels: data };
    },
    onClosed: (callback) => { closed = callback; },
    letGo: () => pump.unref(),
    close: () => native.destroy(),
  };
}

module.exports = { loadAddon, openHostWindow };
