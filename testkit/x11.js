'use strict';
// Host windows for the add-on, on the test X display, through the test
// helper add-on (XCB, a connection of its own).
//
// This module also owns the paths of the test binaries and the loading of
// the helper: it has no side effects, so tests against the real libmpv can
// use it without pulling in the libmpv double (which ./double.js loads).
const path = require('node:path');
const { buildDirectory } = require('./addon');

// The test binaries of one build: the helper add-on and the libmpv double
// (libmpv.so.2 on Linux, libmpv-2.dll on Windows).
function testBinaries(buildDir = buildDirectory()) {
  const testDir = path.join(buildDir, 'test');
  const doubleName = process.platform === 'win32' ? 'libmpv-2.dll' : 'libmpv.so.2';
  return { helper: path.join(testDir, 'test_helper.node'), double: path.join(testDir, 'double', doubleName) };
}

let loadedHelper = null;
function helper() {
  if (!loadedHelper) loadedHelper = require(testBinaries().helper);
  return loadedHelper;
}

// What the add-on takes as the host window: the id, little-endian, in 8
// bytes, or in 4 as Electron gives an X11 id on Linux.
function hostHandle(id, bytes = 8) {
  const buffer = Buffer.alloc(bytes);
  if (bytes === 4) buffer.writeUInt32LE(id);
  else buffer.writeBigUInt64LE(BigInt(id));
  return buffer;
}

// 0xRRGGBB of one pixel of a pixels() result.
function pixelAt(image, x, y) {
  const i = (y * image.width + x) * 4;
  return (image.data[i] << 16) | (image.data[i + 1] << 8) | image.data[i + 2];
}

// True when an X server answers.
const available = () => Boolean(process.env.DISPLAY) && helper().sync();

// The skip option for tests that need the X display: false when one
// answers. Without one they fail rather than pass by skipping, unless
// LUMERACK_SKIP_WITHOUT_DISPLAY is set.
function displaySkip() {
  if (available()) return false;
  if (process.env.LUMERACK_SKIP_WITHOUT_DISPLAY) return 'no X display, and LUMERACK_SKIP_WITHOUT_DISPLAY is set';
  throw new Error('these tests need an X display (npm test starts Xvfb); set LUMERACK_SKIP_WITHOUT_DISPLAY=1 to skip them instead');
}

module.exports = {
  testBinaries,
  helper,
  hostHandle,
  pixelAt,
  available,
  displaySkip,
  // A mapped top-level window with background 0xRRGGBB; returns its id. The
  // style is a Win32 window's: X11 windows have none.
  createHostWindow: (width = 320, height = 240, style = 0, colour = 0x000000) =>
    helper().createHostWindow(width, height, style, colour),
  destroyWindow: (id) => helper().destroyWindow(id),
  // Moves a window under another parent; true when it moved.
  reparent: (id, parentId) => helper().reparent(id, parentId),
  exists: (id) => helper().exists(id),
  children: (id) => helper().children(id),
  geometry: (id) => helper().geometry(id),
  mapped: (id) => helper().mapped(id),
  // Win32 only (see host-window.js styleSkip).
  style: (id) => helper().style(id),
  setStyle: (id, style) => helper().setStyle(id, style),
  wmClass: (id) => helper().wmClass(id),
  pixels: (id, x, y, width, height) => helper().pixels(id, x, y, width, height),
  sync: () => helper().sync(),
  // The window paints its whole client area again.
  repaint: (id) => helper().repaint(id),
  // Input, as a toolkit gets it: listenInput selects buttons, motion and keys
  // on a window of the helper's; listenRootMessages records client messages
  // to the root window (what a window manager is asked); takeEvents returns
  // what came since its last call, [{ type, window, child, x, y, detail, state, message }].
  listenInput: (id) => helper().listenInput(id),
  listenRootMessages: () => helper().listenRootMessages(),
  takeEvents: () => helper().takeEvents(),
  // The window with the keyboard focus (null for none), and giving it.
  inputFocus: () => helper().inputFocus(),
  setInputFocus: (id) => helper().setInputFocus(id),
};
