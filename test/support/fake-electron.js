'use strict';
// Stand-ins for the two Electron objects that examples/electron/player.js
// takes, over a real host window of the test kit: what the example calls of
// them, and Electron's order of events around a close.
const { EventEmitter } = require('node:events');
const hostWindow = require('../../testkit/host-window');

// A BrowserWindow whose content area is the host window `id`; `bounds` are
// the content bounds in DIP. close() emits 'close' with an event the
// listeners may cancel, as Electron does; when none does, `beforeDestroy`
// runs, the host window is destroyed and 'closed' follows.
class FakeBrowserWindow extends EventEmitter {
  constructor(id, bounds, { beforeDestroy = () => {} } = {}) {
    super();
    this.id = id;
    this.bounds = bounds;
    this.destroyed = false;
    this.closeCalls = 0;
    this.sent = [];
    this.beforeDestroy = beforeDestroy;
    this.webContents = { send: (channel, ...args) => this.sent.push([channel, ...args]) };
  }

  // Electron gives an X11 id on Linux in 4 bytes.
  getNativeWindowHandle() {
    return hostWindow.handle(this.id, process.platform === 'win32' ? 8 : 4);
  }

  getContentBounds() {
    return { ...this.bounds };
  }

  isDestroyed() {
    return this.destroyed;
  }

  close() {
    if (this.destroyed) return;
    this.closeCalls++;
    let prevented = false;
    this.emit('close', { preventDefault: () => (prevented = true) });
    if (prevented) return;
    this.beforeDestroy();
    hostWindow.destroy(this.id);
    this.destroyed = true;
    this.emit('closed');
  }
}

// Electron's `screen` with one display of scale `scaleFactor`.
class FakeScreen extends EventEmitter {
  constructor(scaleFactor) {
    super();
    this.scaleFactor = scaleFactor;
  }

  getDisplayMatching() {
    return { scaleFactor: this.scaleFactor };
  }

  dipToScreenRect(win, rect) {
    const scale = (value) => Math.round(value * this.scaleFactor);
    return { x: scale(rect.x), y: scale(rect.y), width: scale(rect.width), height: scale(rect.height) };
  }
}

module.exports = { FakeBrowserWindow, FakeScreen };
