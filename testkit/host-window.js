'use strict';
// Host windows for tests: the test helper add-on makes real top-level
// windows (X11 through XCB, on a connection of its own, on Linux; Win32 on
// Windows) and reads back what the add-on did to them. The same names on
// both platforms; what one platform alone has is in its own part, `x11` or
// `win32`.
const helper = require('./helper');
const { settings } = require('./paths');

const native = () => helper.load();

// What the add-on takes as the host window: the id, little-endian, in 8
// bytes, or in 4 as Electron gives an X11 id on Linux.
function handle(id, bytes = 8) {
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
const displayAvailable = () => Boolean(process.env.DISPLAY) && native().sync();

// The skip option for tests that need the X display: false when one
// answers. Without one they fail rather than pass by skipping, unless
// LUMERACK_SKIP_WITHOUT_DISPLAY is set.
function displaySkip() {
  if (displayAvailable()) return false;
  if (settings.skipWithoutDisplay()) return 'no X display, and LUMERACK_SKIP_WITHOUT_DISPLAY is set';
  throw new Error('these tests need an X display (npm test starts Xvfb); set LUMERACK_SKIP_WITHOUT_DISPLAY=1 to skip them instead');
}

module.exports = {
  // A mapped top-level window with background 0xRRGGBB; returns its id (an
  // X11 window id or an HWND). The style is a Win32 window's: X11 takes and
  // ignores it, as X11 windows have none.
  create: (width = 320, height = 240, style = 0, colour = 0x000000) => native().createHostWindow(width, height, style, colour),
  handle,
  destroy: (id) => native().destroyWindow(id),
  // Moves a window under another parent; true when it moved.
  reparent: (id, parentId) => native().reparent(id, parentId),
  exists: (id) => native().exists(id),
  // The window that top-level windows are children of: the X11 screen's
  // root window, or GetDesktopWindow() on Windows.
  root: () => native().rootWindow(),
  children: (id) => native().children(id),
  geometry: (id) => native().geometry(id),
  mapped: (id) => native().mapped(id),
  // A host's style bits (GetWindowLongA) on Windows; null on X11, whose
  // windows have none (the add-on keeps its stand-in for them in its own
  // process).
  style: (id) => (process.platform === 'win32' ? native().style(id) : null),
  setStyle: (id, style) => native().setStyle(id, style),
  // The skip option of a style check: false on Windows.
  styleSkip: process.platform !== 'win32' && 'X11 windows have no style bits to read back',
  windowClass: (id) => native().wmClass(id),
  // What a rectangle of the window shows, video in its children included:
  // { width, height, data: RGBA bytes }, or null.
  pixels: (id, x, y, width, height) => native().pixels(id, x, y, width, height),
  pixelAt,
  sync: () => native().sync(),
  // The window paints its whole client area again.
  repaint: (id) => native().repaint(id),
  displayAvailable,
  displaySkip,

  // Linux only. Input, as a toolkit gets it: listenInput selects buttons,
  // motion and keys on a window of the helper's; listenRootMessages records
  // client messages to the root window (what a window manager is asked);
  // takeEvents returns what came since its last call,
  // [{ type, window, child, x, y, detail, state, message }].
  x11: {
    listenInput: (id) => native().listenInput(id),
    listenRootMessages: () => native().listenRootMessages(),
    takeEvents: () => native().takeEvents(),
    // The window with the keyboard focus (null for none), and giving it.
    inputFocus: () => native().inputFocus(),
    setInputFocus: (id) => native().setInputFocus(id),
  },

  // Windows only (testkit/native/helper_win32.cc, input_win32.cc).
  win32: {
    // GetAncestor(GA_PARENT) as a window id; null for an invalid id.
    parentOf: (id) => native().parentOf(id),
    // Real input through SendInput, in one call: steps { type: 'move', x, y }
    // (screen pixels), { type: 'down' }, { type: 'up' } (the left button),
    // { type: 'wheel', delta }, { type: 'key', vk }. Returns the inputs taken.
    sendInput: (steps) => native().sendInput(steps),
    // The mouse, keyboard and focus messages that host windows got since the
    // last call: [{ message, window, x, y, wparam }], x and y in the window's
    // client coordinates (mouse messages only).
    takeMessages: () => native().takeMessages(),
    // Foreground and keyboard focus to a window; true when it has the focus.
    focus: (id) => native().focus(id),
    // { focus, foreground }: this thread's focus window and the foreground window.
    focusedWindow: () => native().focusedWindow(),
    // OLE drag and drop of files (testkit/native/drop_win32.cc): the window
    // takes dropped files (true when its drop target is registered); files
    // dragged to a screen point and dropped there by DoDragDrop on this
    // thread ({ result: 'drop' | 'cancel' | hex, effect }); the drops host
    // windows took since the last call ([{ files, x, y }], screen pixels).
    acceptDrops: (id) => native().acceptDrops(id),
    dragFiles: (files, x, y) => native().dragFiles(files, x, y),
    takeDrops: () => native().takeDrops(),
  },
};
