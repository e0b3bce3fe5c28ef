'use strict';
// npm run demo:win: the demo under Wine with the real Windows libmpv
// (build/libmpv-win/libmpv-2.dll, npm run build:libmpv-win), headless: a
// Windows node.exe under another name runs demo/demo.js on a private Xvfb,
// plays the test pattern and saves what the screen shows over the host
// window to build/demo/screenshot-win.png.
//
//   node scripts/demo-win.js [--no-build] [media file]
const fs = require('node:fs');
const path = require('node:path');
const { startXvfb } = require('./lib/xvfb');
const buildWin = require('./build-win');
const wineEnv = require('./lib/wine-session');
const libmpvWin = require('./lib/libmpv-win-dll');
const paths = require('../testkit/paths');

const SCREENSHOT = paths.demo.screenshotWin;

function parseArguments(argv) {
  const options = { build: true, media: [], binds: [] };
  for (const arg of argv) {
    if (arg === '--no-build') {
      options.build = false;
    } else {
      // A file outside the checkout is seen through its folder, bound in.
      options.media.push(wineEnv.toWindowsPath(arg));
      options.binds.push(path.dirname(path.resolve(arg)));
    }
  }
  return options;
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  if (!libmpvWin.available()) throw new Error(`${paths.libmpvWin.dll} is missing: npm run build:libmpv-win`);
  if (options.build) buildWin.build({ tests: true, demo: true });

  const host = wineEnv.ensureRenamedHost(wineEnv.ensureNodeExe());
  // Always a private display, as big as the demo's window: the screenshot
  // is read from the screen.
  const display = await startXvfb({ width: 1024, height: 640 });
  try {
    fs.rmSync(SCREENSHOT, { force: true });
    const args = ['--expose-gc', 'demo\\demo.js', ...options.media, '--screenshot', wineEnv.toWindowsPath(SCREENSHOT)];
    const { status } = await wineEnv.runWindowsProgram(host, args, {
      display: display.display,
      binds: options.binds,
      env: { LUMERACK_MPV_LIBMPV_DIR: wineEnv.toWindowsPath(paths.libmpvWin.dllDir) },
      cwd: paths.root,
      label: 'demo',
    });
    if (status === 0 && !fs.existsSync(SCREENSHOT)) {
      console.error(`the demo ended without a screenshot (${path.relative(paths.root, SCREENSHOT)})`);
      return 1;
    }
    return status;
  } finally {
    display.stop();
  }
}

main().then(
  (status) => process.exit(status),
  (error) => {
    console.error(error.message);
    process.exit(1);
  },
);
