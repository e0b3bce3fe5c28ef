'use strict';
// The demo's host window on Windows: demo_host_window.node, a window on this
// JavaScript thread, whose messages a timer handles as an app's message
// loop would. npm run demo:win runs the demo this way under Wine.
const fs = require('node:fs');
const path = require('node:path');

const ROOT = path.resolve(__dirname, '..');
const BUILD = path.join(ROOT, 'build', 'win32-x64');
const HOST_WINDOW = path.join(BUILD, 'demo', 'demo_host_window.node');
const PUMP_MS = 10;

// The cross-built add-on, loaded as the package's Windows loader loads its
// own: libmpv-2.dll from LUMERACK_MPV_LIBMPV_DIR or beside the executable.
function loadAddon() {
  const windowsLoader = require('../lib/load_win32');
  const file = path.join(BUILD, 'lumerack_mpv.node');
  const context = windowsLoader.prepareToLoad(file);
  try {
    return require(file);
  } catch (error) {
    throw windowsLoader.explainLoadError(error, file, context) ?? error;
  }
}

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
