'use strict';
// npm run demo [media file] [--screenshot FILE]
//
// Opens a host window, attaches a player to it and plays the file, or a
// generated test pattern with motion and a tone. Prints the position and
// duration that getProperty reads on each onEvent. On Linux with no display
// of its own it starts Xvfb and saves a screenshot of the window as a PNG
// (build/demo/screenshot.png unless --screenshot names another file). On
// Windows (npm run demo:win runs it under Wine) it takes one when
// --screenshot asks for it. The host window is the platform's own:
// host_x11.js, host_win32.js.
const fs = require('node:fs');
const path = require('node:path');
const { encodePng } = require('./png');
const platform = process.platform === 'win32' ? require('./host_win32') : require('./host_x11');

const WIDTH = 960;
const HEIGHT = 540;
const PATTERN_SECONDS = 8;
const TEST_PATTERN =
  `av://lavfi:testsrc2=s=${WIDTH}x${HEIGHT}:r=30:d=${PATTERN_SECONDS}[out0];` +
  `sine=f=440:beep_factor=4:d=${PATTERN_SECONDS}[out1]`;

// [media file] [--screenshot FILE]
function parseArguments(argv) {
  const options = { source: TEST_PATTERN, screenshotFile: undefined };
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--screenshot') options.screenshotFile = path.resolve(argv[++i]);
    else options.source = path.resolve(argv[i]);
  }
  return options;
}

async function until(done, deadlineMs) {
  const end = Date.now() + deadlineMs;
  while (!done() && Date.now() < end) await new Promise((resolve) => setTimeout(resolve, 10));
}

const seconds = (text) => (text === null ? '-' : `${Number(text).toFixed(2)} s`);

// There is no close(): the collector destroys a dropped player, and its
// finaliser terminates libmpv and destroys the video window. The host
// window and the X server must outlive that, because libmpv's video output
// talks to both until it has shut down: with the server gone first, Xlib
// ends the process ("X connection broken"); with the host window gone first,
// libmpv has to notice and shut down on a window that no longer exists.
//
// A collection in the turn that drops the player proves nothing: the
// finaliser runs later. What does prove it is the event loop: a live player
// keeps the loop running, and lets go only in its finaliser, after libmpv
// has terminated. So once the player is dropped, everything else the loop
// waits on is let go, the collector runs until the loop is empty, and the
// host window and Xvfb are stopped from the 'exit' event, which comes only
// then (see stopOnExit).
function letTheLoopEndWithThePlayer(host) {
  host.letGo();
  // Collections that do not keep the loop alive themselves.
  setInterval(() => globalThis.gc(), 50).unref();
}

// The host window (and a private Xvfb) end with the process: when the loop
// has emptied (the player is gone) or when the demo fails.
function stopOnExit(host) {
  process.once('exit', () => host.close());
}

async function main() {
  if (!globalThis.gc) throw new Error('run it with node --expose-gc (npm run demo does)');
  const { source, screenshotFile } = parseArguments(process.argv.slice(2));
  // Loaded before the demo adds its own 'exit' listener: listeners run in
  // the order they were added, so anything the add-on does at exit still
  // finds the host window and the X server.
  const { MpvPlayer } = platform.loadAddon();
  const host = await platform.openHostWindow({ width: WIDTH, height: HEIGHT, screenshotFile });
  stopOnExit(host);
  const { handle, headless } = host;
  console.log(host.describe);

  let player = new MpvPlayer({
    onEvent() {
      if (player === null) return;
      const position = player.getProperty('time-pos');
      const duration = player.getProperty('duration');
      console.log(`onEvent: position ${seconds(position)} of ${seconds(duration)}`);
    },
  });
  // Lets libmpv render with a software OpenGL (Xvfb's, a VM's); a real GPU
  // is still used where there is one.
  player.setProperty('gpu-sw', 'yes');
  if (!player.attach(handle, 0, 0, WIDTH, HEIGHT)) throw new Error('attach failed');
  // Headless means a machine with no one listening: send the sound
  // nowhere rather than have every audio back-end report that it found no
  // device. After attach, because attach sets the add-on's own `ao`.
  if (headless) player.setProperty('ao', 'null');
  console.log(`playing ${source === TEST_PATTERN ? 'a test pattern' : source}`);
  player.command('loadfile', source);

  let shot = null;
  let stop;
  const finished = new Promise((resolve) => { stop = resolve; });
  const interrupted = () => stop('interrupted');
  process.once('SIGINT', interrupted);
  // Closing the window ends playback: libmpv shuts the player down when its
  // window goes.
  host.onClosed(() => stop('window closed'));
  let ticks = 0;
  const timer = setInterval(async () => {
    const position = Number(player.getProperty('time-pos') ?? 0);
    // A UI would refresh its position display like this, on a timer.
    if (++ticks % 4 === 0) console.log(`          position ${seconds(position)} of ${seconds(player.getProperty('duration'))}`);
    if (host.screenshotFile && shot === null && position >= 2) {
      shot = 'taking';
      const { width, height, pixels } = await host.screenshot();
      fs.mkdirSync(path.dirname(host.screenshotFile), { recursive: true });
      fs.writeFileSync(host.screenshotFile, encodePng(width, height, pixels));
      shot = host.screenshotFile;
      console.log(`screenshot of the window: ${path.relative(process.cwd(), host.screenshotFile)}`);
    }
    if (player.getProperty('eof-reached') === 'yes' && shot !== 'taking') stop('end of file');
    if (player.getProperty('idle-active') === 'yes' && position === 0 && shot !== 'taking') stop('nothing to play');
  }, 250);

  const why = await finished;
  clearInterval(timer);
  process.off('SIGINT', interrupted);
  console.log(`done (${why}) at ${seconds(player.getProperty('time-pos'))}`);
  // With its window gone, libmpv ends playback once it has seen the window
  // go, and its video output shuts down then; until it has, a player
  // destroyed would shut the video output down on a window that no longer
  // exists. The path reads null from then on.
  if (why === 'window closed') await until(() => player.getProperty('path') === null, 1000);
  player = null;
  letTheLoopEndWithThePlayer(host);
}

main().catch((error) => {
  console.error(`demo: ${error.message}`);
  process.exit(1);
});
