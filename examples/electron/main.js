// main.js: an Electron window that plays a video over an element of its
// page. The player's part is player.js, the page's preload.js, page.js and
// index.html; these are the lines that only Electron can run.
const path = require('node:path');
const { app, BrowserWindow, ipcMain, screen } = require('electron');
const { selfCheck, formatReport } = require('lumerack-mpv/self-check');

// On Windows libmpv-2.dll comes with the package's companion, found by
// itself (see "Packaging an Electron app" in docs/electron.md).
const { playInWindow } = require('./player');

// The file to play: a path the app chose itself (a dialog, its own list),
// never one a page sent. On Windows, for instance 'C:\\Users\\Public\\Videos\\clip.mp4'.
const FILE = '/videos/clip.mp4';

app.whenReady().then(() => {
  const win = new BrowserWindow({ width: 1280, height: 720, webPreferences: { preload: path.join(__dirname, 'preload.js') } });
  // Electron's default menu bar lies inside the client area on Windows (20 DIP at the top).
  win.removeMenu();
  win.loadFile(path.join(__dirname, 'index.html'));
  const video = playInWindow(win, screen, FILE);
  // Where the page wants the video, from this window's page only. The
  // listener goes with the window: kept, it would keep the player alive.
  const page = win.webContents;
  const showIn = (event, rect) => {
    if (event.sender === page) video.showIn(rect);
  };
  ipcMain.on('mpv-area', showIn);
  win.on('closed', () => ipcMain.off('mpv-area', showIn));
});

// A close put off in 'close' cancels app.quit(); quit again once the windows are closed.
app.on('window-all-closed', () => app.quit());

// For a user's bug report: the self-check in the asking window, for a few
// seconds, and its text back to the page (preload.js gives the page
// window.mpv.selfCheck()). It takes no words from the page.
ipcMain.handle('self-check', async (event) => {
  const win = BrowserWindow.fromWebContents(event.sender);
  return formatReport(await selfCheck(win.getNativeWindowHandle(), { x: 0, y: 0, width: 640, height: 360 }));
});
