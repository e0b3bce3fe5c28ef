'use strict';
// Stand-ins for the Electron objects that the example takes, over a real
// host window of the test kit: the two that examples/electron/player.js
// takes (what it calls of them, and Electron's order of events around a
// close), and the IPC between the window's page and the main process that
// preload.js and page.js use.
const { EventEmitter } = require('node:events');
const hostWindow = require('../../testkit/host-window');

// A BrowserWindow whose content area is the host window `id`; `bounds` are
// the content bounds in DIP. close() emits 'close' with an event the
// listeners may cancel, as Electron does; when none does, `beforeDestroy`
// runs, the host window is destroyed and 'closed' follows.
class FakeBrowserWindow extends EventEmitter {
  constructor(id, bounds, { beforeDestroy = () => {}, page = null } = {}) {
    super();
    this.id = id;
    this.bounds = bounds;
    this.destroyed = false;
    this.closeCalls = 0;
    this.sent = [];
    this.beforeDestroy = beforeDestroy;
    this.webContents = {
      send: (channel, ...args) => {
        this.sent.push([channel, ...args]);
        page?.toPage(channel, ...args);
      },
    };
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

// One page's IPC with the main process. `electron` is what the page's
// preload script gets (contextBridge, ipcRenderer), `world` what it exposed
// to the page; toPage() is webContents.send, and onMain() an ipcMain
// listener of the page's messages (with event.sender this page's).
class FakePage {
  constructor() {
    this.world = {};
    this.pageListeners = new Map();
    this.mainListeners = new Map();
    this.contents = {};
    const listen = (map, channel, listener) => map.set(channel, [...(map.get(channel) ?? []), listener]);
    const event = { sender: this.contents };
    this.electron = {
      contextBridge: { exposeInMainWorld: (key, api) => { this.world[key] = api; } },
      ipcRenderer: {
        on: (channel, listener) => listen(this.pageListeners, channel, listener),
        send: (channel, ...args) => { for (const listener of this.mainListeners.get(channel) ?? []) listener(event, ...args); },
        invoke: async () => { throw new Error('no handler in this stand-in'); },
      },
    };
    this.onMain = (channel, listener) => listen(this.mainListeners, channel, listener);
  }

  toPage(channel, ...args) {
    for (const listener of this.pageListeners.get(channel) ?? []) listener({}, ...args);
  }
}

// The page whose preload script runs next: require('electron') in it is this
// page's `electron` (test/support/examples-path/electron).
const pages = { current: null };

module.exports = { FakeBrowserWindow, FakeScreen, FakePage, pages };
