// player.js: a video over the whole content area of an Electron window, in
// the main process. main.js makes the window and hands it over with
// Electron's `screen`; nothing else here needs Electron, so the add-on's
// tests drive this file with a real player and a stand-in window.
const { MpvPlayer } = require('lumerack-mpv');

// attach and resize take device pixels from the upper-left corner of the
// window's client area. Without a menu bar, the content area is the whole
// client area; Electron gives its size in DIP.
function videoRect(win, screen) {
  const bounds = win.getContentBounds();
  if (process.platform === 'win32') {
    // Converted with the scale of the window's own display.
    const { width, height } = screen.dipToScreenRect(win, bounds);
    return [0, 0, width, height];
  }
  const { scaleFactor } = screen.getDisplayMatching(bounds);
  return [0, 0, Math.round(bounds.width * scaleFactor), Math.round(bounds.height * scaleFactor)];
}

// A rectangle the page sent (page.js: the element the video goes over, in
// device pixels), or null for anything else: it comes from the renderer,
// so it is checked, never passed on as it came.
function pageArea(rect) {
  const keys = ['x', 'y', 'width', 'height'];
  if (typeof rect !== 'object' || rect === null || !keys.every((key) => Number.isFinite(rect[key]))) return null;
  return keys.map((key) => Math.round(rect[key]));
}

// Plays `file` in `win`, a BrowserWindow without a menu bar (main.js removes
// it: Electron's default menu bar lies inside the client area on Windows,
// 20 DIP at the top), over its whole content area until the page says
// where the video goes. Returns { play(next), showIn(rect) } for the files
// after it and the page's rectangles.
function playInWindow(win, screen, file) {
  let ended = false;
  let area = null;
  // The page's position and the end of the file. libmpv's events come at
  // changes (a file opening, a seek), not as it plays, so a slow timer
  // reads between them. The add-on keeps a file open at its end
  // (keep-open): the end shows as eof-reached; idle-active means no file.
  const show = () => {
    if (win.isDestroyed()) return;
    win.webContents.send('mpv', player.getProperty('time-pos'));
    if (!ended && player.getProperty('eof-reached') === 'yes') {
      ended = true;
      win.webContents.send('mpv-ended');
    }
  };
  // Called with no arguments once per burst of libmpv events.
  const player = new MpvPlayer({ onEvent: show });
  // Before attach: libmpv then keeps its video output from start to end, so
  // no read can land while the output closes. On Windows such a read can
  // wait for ever, as libmpv's window thread waits for this thread.
  player.setProperty('force-window', 'yes');
  if (!player.attach(win.getNativeWindowHandle(), ...videoRect(win, screen))) {
    throw new Error('attach failed (on Linux, start Electron with --ozone-platform=x11)');
  }
  const ticks = setInterval(show, 250);
  // 'resize' comes only when the size in DIP changes: moving to a display of
  // another scale emits 'moved' or 'display-metrics-changed' instead.
  const follow = () => player.resize(...(area ?? videoRect(win, screen)));
  for (const event of ['resize', 'moved', 'enter-full-screen', 'leave-full-screen', 'enter-html-full-screen', 'leave-html-full-screen']) {
    win.on(event, follow);
  }
  screen.on('display-metrics-changed', follow);
  // A file's end leaves `pause` at `yes` (keep-open pauses on the last
  // frame), and pause belongs to the player, not to the file: a file loaded
  // after it would start paused. So each load also unpauses.
  const play = (next) => {
    ended = false;
    player.command('loadfile', next);
    player.setProperty('pause', 'no');
  };
  play(file);
  // The page's rectangle for the video; the page sends a new one whenever
  // its layout or scale changes.
  const showIn = (rect) => {
    const checked = pageArea(rect);
    if (checked === null) return;
    area = checked;
    follow();
  };

  // 'stop' gives back the audio device, which libmpv holds in exclusive mode
  // on Windows; the video output stays (force-window), so the reads below
  // never wait on its closing. The window waits until current-ao reads null
  // and the video output is up (a host window must not go while libmpv is
  // still making it), or a second has passed: a player libmpv has already
  // shut down keeps its outputs. Then it closes, and libmpv shuts down as
  // its window goes.
  let release = 'playing';
  win.on('close', (event) => {
    if (release === 'done') return;
    event.preventDefault();
    if (release === 'waiting') return;
    release = 'waiting';
    clearInterval(ticks);
    player.command('stop');
    const deadline = Date.now() + 1000;
    const poll = setInterval(() => {
      const released = player.getProperty('current-ao') === null && player.getProperty('current-vo') !== null;
      if (!released && Date.now() < deadline) return;
      clearInterval(poll);
      release = 'done';
      win.close();
    }, 10);
  });
  // Nothing outside the window's own listeners refers to the player then:
  // the collector destroys it, libmpv and the video window with it.
  win.on('closed', () => {
    clearInterval(ticks);
    screen.off('display-metrics-changed', follow);
  });
  return { play, showIn };
}

module.exports = { playInWindow, videoRect };
