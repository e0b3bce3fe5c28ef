'use strict';
// Drives the page's side of the Electron example (examples/electron/
// preload.js and page.js) against its player's side (player.js), wired as
// main.js wires them, in a stand-in window over a host window of the test
// display. page.js runs in a context of its own with the few browser
// objects it uses: the #video and #position elements, devicePixelRatio,
// ResizeObserver and matchMedia, each one the case moves by hand. Prints
// what it saw as one JSON line. Run by example-runner.js:
//
//   example-runner.js electron-page-case.js CLIP
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const hostWindow = require('../../testkit/host-window');
const { waitFor } = require('../../testkit/playback');
const { FakeBrowserWindow, FakeScreen, FakePage, pages } = require('./fake-electron');
const { playInWindow } = require('../../examples/electron/player');

const EXAMPLE = path.join(__dirname, '..', '..', 'examples', 'electron');

// The browser side of page.js: an element's box in CSS pixels, the
// observers it registers, which the case calls as a browser would.
function browserFor(world) {
  const observers = [];
  const mediaQueries = [];
  const windowListeners = {};
  const element = (box) => ({ box, textContent: '', getBoundingClientRect() { return { ...this.box }; } });
  const elements = { video: element({ left: 40, top: 20, right: 360, bottom: 200 }), position: element(null) };
  const window = {
    ...world,
    devicePixelRatio: 2,
    addEventListener: (type, listener) => { (windowListeners[type] ??= []).push(listener); },
  };
  const context = {
    window,
    document: { getElementById: (id) => elements[id] },
    ResizeObserver: class {
      constructor(callback) { this.callback = callback; observers.push(this); }
      observe() {}
    },
    matchMedia: (query) => {
      const entry = { query, listeners: [] };
      mediaQueries.push(entry);
      return { addEventListener: (type, listener) => entry.listeners.push(listener) };
    },
  };
  return {
    context,
    elements,
    window,
    layout: () => observers.forEach((observer) => observer.callback([])),
    scaleChange: () => mediaQueries.splice(0).forEach((entry) => entry.listeners.forEach((listener) => listener({}))),
  };
}

async function run(clip) {
  const id = hostWindow.create(1000, 600);
  const videoWindow = () => hostWindow.children(id).map((child) => hostWindow.geometry(child));
  const page = new FakePage();
  pages.current = page;
  require(path.join(EXAMPLE, 'preload.js'));
  const win = new FakeBrowserWindow(id, { x: 0, y: 0, width: 400, height: 300 }, { page });
  const screen = new FakeScreen(2);
  const seen = {};

  // main.js's lines: the page's rectangles, from this page only.
  const video = playInWindow(win, screen, clip);
  page.onMain('mpv-area', (event, rect) => {
    if (event.sender === page.contents) video.showIn(rect);
  });
  seen.beforeThePage = videoWindow();

  const browser = browserFor(page.world);
  vm.runInNewContext(fs.readFileSync(path.join(EXAMPLE, 'page.js'), 'utf8'), browser.context, { filename: 'page.js' });
  seen.firstArea = videoWindow();
  seen.position = await waitFor(() => /^\d+\.\d s$/.test(browser.elements.position.textContent) && browser.elements.position.textContent, { what: 'the position on the page' });

  browser.elements.video.box = { left: 10, top: 10, right: 210, bottom: 122.5 };
  browser.layout();
  seen.afterLayout = videoWindow();
  browser.window.devicePixelRatio = 1.5;
  browser.scaleChange();
  seen.afterScale = videoWindow();
  // The window's own resize keeps the page's rectangle: the page sends a
  // new one if its layout changed.
  win.bounds = { x: 0, y: 0, width: 450, height: 300 };
  win.emit('resize');
  seen.afterWindowResize = videoWindow();

  // What a page could send that is not a rectangle of numbers changes nothing.
  for (const rect of [{ x: '1', y: 2, width: 3, height: 4 }, { x: 1, y: 2, width: NaN, height: 4 }, null, 'stop', [1, 2, 3, 4]]) page.world.mpv.setVideoArea(rect);
  seen.afterRubbish = videoWindow();

  seen.atTheEnd = await waitFor(() => browser.elements.position.textContent === 'ended' && 'ended', { what: 'the end of the file on the page' });
  win.close();
  await waitFor(() => win.isDestroyed(), { what: 'the window to close' });
  console.log(JSON.stringify(seen));
}

module.exports = run(process.argv[3]);
