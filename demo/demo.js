'use strict';
// npm run demo [media file]
//
// Opens a host window, attaches a player to it and plays the file, or a
// generated test pattern with motion and a tone. Prints the position and
// duration that getProperty reads on each onEvent. With no display of its
// own it starts Xvfb and saves a screenshot of the window as a PNG.
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { ensureDisplay } = require('../scripts/display');
const { encodePng } = require('./png');

const ROOT = path.resolve(__dirname, '..');
const HOST_WINDOW = path.join(ROOT, 'build', 'Release', 'demo', 'demo_host_window');
const SCREENSHOT = path.join(ROOT, 'build', 'demo', 'screenshot.png');
const WIDTH = 960;
const HEIGHT = 540;
const PATTERN_SECONDS = 8;
const TEST_PATTERN =
  `av://lavfi:testsrc2=s=${WIDTH}x${HEIGHT}:r=30:d=${PATTERN_SECONDS}[out0];` +
  `sine=f=440:beep_factor=4:d=${PATTERN_SECONDS}[out1]`;

function startHostWindow(display) {
  const child = spawn(HOST_WINDOW, [], { env: { ...process.env, DISPLAY: display }, stdio: ['pipe', 'pipe', 'inherit'] });
  const firstLine = new Promise((resolve, reject) => {
    const onData = (chunk) => {
      const text = chunk.toString();
      if (!text.includes('\n')) return;
      child.stdout.off('data', onData);
      resolve(Number(text.split('\n')[0]));
    };
    child.stdout.on('data', onData);
    child.once('exit', (code) => reject(new Error(`the host window exited (${code})`)));
  });
  return { child, id: firstLine };
}

// Asks the host window for its pixels, child windows included.
function screenshot(hostChild) {
  return new Promise((resolve) => {
    let buffered = Buffer.alloc(0);
    const onData = (chunk) => {
      buffered = Buffer.concat([buffered, chunk]);
      const end = buffered.indexOf(10);
      if (end < 0) return;
      const [width, height] = buffered.subarray(0, end).toString().split(' ').map(Number);
      const pixels = buffered.subarray(end + 1);
      if (pixels.length < width * height * 4) return;
      hostChild.stdout.off('data', onData);
      resolve({ width, height, pixels: pixels.subarray(0, width * height * 4) });
    };
    hostChild.stdout.on('data', onData);
    hostChild.stdin.write('shot\n');
  });
}

// What Electron's getNativeWindowHandle() gives on Linux: the X11 window id
// in 4 bytes, little-endian (Chromium keeps it as a uint32_t). On Windows
// it gives an 8-byte HWND instead; attach takes each platform's own.
function windowHandle(id) {
  const handle = Buffer.alloc(4);
  handle.writeUInt32LE(id);
  return handle;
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
function letTheLoopEndWithThePlayer(host, display) {
  for (const handle of [host.child, host.child.stdin, host.child.stdout]) handle.unref();
  const xvfb = display.process;
  if (xvfb) for (const handle of [xvfb, ...xvfb.stdio]) handle?.unref();
  // Collections that do not keep the loop alive themselves.
  setInterval(() => globalThis.gc(), 50).unref();
}

// The host window and a private Xvfb end with the process: when the loop
// has emptied (the player is gone) or when the demo fails.
function stopOnExit(host, display) {
  process.once('exit', () => {
    host.child.kill();
    display.stop();
  });
}

async function main() {
  if (!globalThis.gc) throw new Error('run it with node --expose-gc (npm run demo does)');
  if (!fs.existsSync(HOST_WINDOW)) {
    throw new Error(`${HOST_WINDOW} is missing: run "npm run demo", which builds it`);
  }
  // Loaded before the demo adds its own 'exit' listener: listeners run in
  // the order they were added, so anything the add-on does at exit still
  // finds the host window and the X server.
  const { MpvPlayer } = require('..');
  const source = process.argv[2] ? path.resolve(process.argv[2]) : TEST_PATTERN;
  const display = await ensureDisplay({ width: WIDTH, height: HEIGHT });
  process.env.DISPLAY = display.display; // libmpv and the add-on connect to it
  const headless = display.own;
  console.log(headless ? `no display: started Xvfb on ${display.display}` : `display ${display.display}`);

  const host = startHostWindow(display.display);
  stopOnExit(host, display);
  const handle = windowHandle(await host.id);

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
  // A private Xvfb means a machine with no one listening: send the sound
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
  host.child.once('exit', () => stop('window closed'));
  let ticks = 0;
  const timer = setInterval(async () => {
    const position = Number(player.getProperty('time-pos') ?? 0);
    // A UI would refresh its position display like this, on a timer.
    if (++ticks % 4 === 0) console.log(`          position ${seconds(position)} of ${seconds(player.getProperty('duration'))}`);
    if (headless && shot === null && position >= 2) {
      shot = 'taking';
      const { width, height, pixels } = await screenshot(host.child);
      fs.mkdirSync(path.dirname(SCREENSHOT), { recursive: true });
      fs.writeFileSync(SCREENSHOT, encodePng(width, height, pixels));
      shot = SCREENSHOT;
      console.log(`screenshot of the window: ${path.relative(process.cwd(), SCREENSHOT)}`);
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
  letTheLoopEndWithThePlayer(host, display);
}

main().catch((error) => {
  console.error(`demo: ${error.message}`);
  process.exit(1);
});
