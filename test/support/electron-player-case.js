'use strict';
// Drives examples/electron/player.js as examples/electron/main.js does, in
// a stand-in BrowserWindow over a host window of the test display, and
// prints what it saw as one JSON line. Run by example-runner.js, which makes
// `require('lumerack-mpv')` the build under test:
//
//   example-runner.js electron-player-case.js CLIP
const hostWindow = require('../../testkit/host-window');
const { waitFor } = require('../../testkit/playback');
const { FakeBrowserWindow, FakeScreen } = require('./fake-electron');
const { players } = require('./example-runner');
const { playInWindow } = require('../../examples/electron/player');

async function run(clip) {
  const id = hostWindow.create(1000, 600);
  const screen = new FakeScreen(2);
  const seen = {};
  let player = null;
  const win = new FakeBrowserWindow(id, { x: 0, y: 0, width: 320, height: 180 }, {
    beforeDestroy() {
      seen.whenTheWindowWent = { vo: player.getProperty('current-vo'), ao: player.getProperty('current-ao'), closeCalls: win.closeCalls };
    },
  });
  // The add-on's child window in the host, where the video is drawn.
  const videoWindow = () => hostWindow.children(id).map((child) => hostWindow.geometry(child));

  const controls = playInWindow(win, screen, clip);
  player = players[0].player;
  seen.attached = videoWindow();
  const position = await waitFor(() => win.sent.find(([channel, value]) => channel === 'mpv' && value !== null), { what: 'a position sent to the page' });
  seen.firstPosition = position[1];
  seen.voWhilePlaying = await waitFor(() => player.getProperty('current-vo'), { what: 'the video output' });

  win.bounds = { x: 0, y: 0, width: 400, height: 225 };
  win.emit('resize');
  seen.afterResize = videoWindow();
  screen.scaleFactor = 1.5;
  screen.emit('display-metrics-changed');
  seen.afterScaleChange = videoWindow();
  await waitFor(() => win.sent.some(([channel]) => channel === 'mpv-ended'), { what: 'the end of the file sent to the page' });
  // keep-open pauses once the last of the sound has played, a moment after
  // eof-reached.
  await waitFor(() => player.getProperty('pause') === 'yes', { what: 'the player paused at the end' });
  seen.atTheEnd = { eof: player.getProperty('eof-reached'), pause: player.getProperty('pause'), vo: player.getProperty('current-vo'), endedSent: win.sent.filter(([channel]) => channel === 'mpv-ended').length };

  // The next file, loaded over the end of the first: it plays, and its own
  // end is told to the page again.
  controls.play(clip);
  await waitFor(() => player.getProperty('eof-reached') === 'no' && Number(player.getProperty('time-pos')) > 0.2, { what: 'the next file playing' });
  seen.nextFile = { pause: player.getProperty('pause') };
  await waitFor(() => win.sent.filter(([channel]) => channel === 'mpv-ended').length === 2, { what: 'the end of the next file sent to the page' });

  win.close();
  seen.rightAfterClose = { destroyed: win.isDestroyed() };
  await waitFor(() => win.isDestroyed(), { what: 'the window to close' });
  seen.displayListenersLeft = screen.listenerCount('display-metrics-changed');
  console.log(JSON.stringify(seen));
}

module.exports = run(process.argv[3]);
