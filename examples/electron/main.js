// main.js: an Electron window that plays a video over the whole of its
// content area. The player's part is player.js; these are the lines that
// only Electron can run.
const { app, BrowserWindow, screen } = require('electron');

// On Windows libmpv-2.dll comes with the package's companion, found by
// itself (see "Packaging an Electron app" in docs/electron.md).
const { playInWindow } = require('./player');

app.whenReady().then(() => {
  const win = new BrowserWindow({ width: 1280, height: 720 });
  // Electron's default menu bar lies inside the client area on Windows (20 DIP at the top).
  win.removeMenu();
  playInWindow(win, screen, '/videos/clip.mp4');
});

// A close put off in 'close' cancels app.quit(); quit again once the windows are closed.
app.on('window-all-closed', () => app.quit());
