// main.js: an Electron window that plays a video over the whole of its
// content area. The player's part is player.js; these are the lines that
// only Electron can run.
const { app, BrowserWindow, ipcMain, screen } = require('electron');
const { selfCheck, formatReport } = require('lumerack-mpv/self-check');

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

// For a user's bug report: the self-check in the asking window, for a few
// seconds, and its text back to the page (a preload script gives the page
// ipcRenderer.invoke('self-check')). It takes no words from the page.
ipcMain.handle('self-check', async (event) => {
  const win = BrowserWindow.fromWebContents(event.sender);
  return formatReport(await selfCheck(win.getNativeWindowHandle(), { x: 0, y: 0, width: 640, height: 360 }));
});
