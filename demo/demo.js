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
  if (!fs.existsSync(HOST_WINDOW)) {
    throw new Error(`${HOST_WINDOW} is missing: run "npm run demo", which builds it`);
  }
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

function windowHandle(id) {
  // What Electron's getNativeWindowHandle() gives: the id, 8 bytes, little-endian.
  const handle = Buffer.alloc(8);
  handle.writeBigUInt64LE(BigInt(id));
  return handle;
}

const seconds = (text) => (text === null ? '-' : `${Number(text).toFixed(2)} s`);

async function main() {
  const source = process.argv[2] ? path.resolve(process.argv[2]) : TEST_PATTERN;
  const display = await ensureDisplay({ width: WIDTH, height: HEIGHT });
  process.env.DISPLAY = display.display; // libmpv and the add-on connect to it
  const headless = display.own;
  console.log(headless ? `no display: started Xvfb on ${display.display}` : `display ${display.display}`);

  const host = startHostWindow(display.display);
  const handle = windowHandle(await host.id);

  const { MpvPlayer } = require('..');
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
  console.log(`playing ${source === TEST_PATTERN ? 'a test pattern' : source}`);
  player.command('loadfile', source);

  let shot = null;
  let stop;
  const finished = new Promise((resolve) => { stop = resolve; });
  process.once('SIGINT', () => stop('interrupted'));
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
  console.log(`done (${why}) at ${seconds(player.getProperty('time-pos'))}`);
  // There is no close(): dropping the player lets the collector destroy it.
  player = null;
  if (globalThis.gc) globalThis.gc();
  host.child.stdin.end();
  await new Promise((resolve) => host.child.once('exit', resolve));
  display.stop();
}

main().catch((error) => {
  console.error(`demo: ${error.message}`);
  process.exit(1);
});
