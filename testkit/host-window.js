'use strict';
// Host windows for tests, on either platform: the test helper makes real
// top-level windows (X11 on Linux, Win32 on Windows) and reads back what
// the add-on did to them. Same names on both platforms.
const x11 = require('./x11');

module.exports = {
  // A mapped top-level window; returns its id (an X11 window id or an HWND).
  create: (width, height, style = 0, colour = 0) => x11.createHostWindow(width, height, style, colour),
  // What attach takes: the id in 8 bytes, little-endian.
  handle: x11.hostHandle,
  destroy: x11.destroyWindow,
  reparent: x11.reparent,
  exists: x11.exists,
  children: x11.children,
  geometry: x11.geometry,
  mapped: x11.mapped,
  style: x11.style,
  setStyle: x11.setStyle,
  // False where style() reads a host's style bits: on Windows. X11 windows
  // have none, and the add-on keeps its stand-in for them in its own process.
  styleSkip: process.platform !== 'win32' && 'X11 windows have no style bits to read back',
  windowClass: x11.wmClass,
  sync: x11.sync,
  repaint: x11.repaint,
};
