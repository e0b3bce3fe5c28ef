'use strict';
// The demo's host window on Linux: demo_host_window, a program of its own
// on the X display (a private Xvfb when there is none).
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const { ensureDisplay } = require('../scripts/lib/xvfb');
const paths = require('../testkit/paths');

const HOST_WINDOW = paths.linux.demoHost;

// The package as an app loads it.
const loadAddon = () => require('..');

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

// Resolves to the host window: { handle, headless, describe, screenshot(),
// onClosed(callback), letGo(), close() }. Without a display of its own the
// demo is headless and takes a screenshot to `screenshotFile`.
async function openHostWindow({ width, height, screenshotFile }) {
  if (!fs.existsSync(HOST_WINDOW)) {
    throw new Error(`${HOST_WINDOW} is missing: run "npm run demo", which builds it`);
  }
  const display = await ensureDisplay({ width, height });
  process.env.DISPLAY = display.display; // libmpv and the add-on connect to it
  const host = startHostWindow(display.display);
  const close = () => {
    host.child.kill();
    display.stop();
  };
  let handle;
  try {
    handle = windowHandle(await host.id);
  } catch (error) {
    close();
    throw error;
  }
  return {
    handle,
    headless: display.own,
    screenshotFile: screenshotFile ?? (display.own ? paths.demo.screenshot : null),
    describe: display.own ? `no display: started Xvfb on ${display.display}` : `display ${display.display}`,
    screenshot: () => screenshot(host.child),
    // Closing the window ends the host window program.
    onClosed: (callback) => host.child.once('exit', callback),
    // Nothing here keeps the event loop alive any more.
    letGo() {
      for (const handle of [host.child, host.child.stdin, host.child.stdout]) handle.unref();
      const xvfb = display.process;
      if (xvfb) for (const handle of [xvfb, ...xvfb.stdio]) handle?.unref();
    },
    close,
  };
}

module.exports = { loadAddon, openHostWindow };
