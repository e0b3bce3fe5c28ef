// preload.js: the page's side of the player (webPreferences.preload in
// main.js). The page gets `window.mpv`: what the main process sends it,
// and the few requests it may make. It never gets ipcRenderer itself, nor
// a way to send mpv commands: the main process maps each request onto a
// call of its own (see "Is it safe to pass commands from my renderer?" in
// docs/electron.md).
const { contextBridge, ipcRenderer } = require('electron');

contextBridge.exposeInMainWorld('mpv', {
  // The position in seconds, as libmpv's text ('12.345000'), or null while
  // no file plays.
  onPosition: (listener) => ipcRenderer.on('mpv', (event, position) => listener(position)),
  // The file reached its end (the player holds it there, paused).
  onEnded: (listener) => ipcRenderer.on('mpv-ended', () => listener()),
  // Where the video goes on the page: { x, y, width, height } in device
  // pixels of the window's content area.
  setVideoArea: (rect) => ipcRenderer.send('mpv-area', rect),
  // The self-check's text, for a bug report.
  selfCheck: () => ipcRenderer.invoke('self-check'),
});
