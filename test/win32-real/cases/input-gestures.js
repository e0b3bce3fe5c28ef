'use strict';
// The gestures of GESTURES (JSON) sent with SendInput over a playing
// player, libmpv logging its input into LOG_FILE: the messages the host
// window got for each, and where the focus went.
const { MpvPlayer, real, host, report } = require('../../support/real-case');
const { setTimeout: sleep } = require('node:timers/promises');
const fs = require('node:fs');
const { waitFor } = require('../../../testkit/playback');
const END_OF_INPUT = process.env.END_OF_INPUT;
const { inOrder } = require('./in-order');
(async () => {
  const hostId = real.hostWindow(480, 360);
  const rect = { x: 60, y: 40, width: 320, height: 240 };
  const options = { 'log-file': process.env.LOG_FILE, 'msg-level': 'all=v,input=trace' };
  const { player } = real.startPlayer(MpvPlayer, hostId, rect, { options });
  await real.playing(player);
  await real.videoOver(hostId, rect);
  const focused = await waitFor(() => host.win32.focus(hostId), { what: 'the focus', deadlineMs: 5000 }).catch(() => false);
  const origin = host.geometry(hostId); // a frameless window: its client area starts there
  const at = (x, y) => ({ type: 'move', x: origin.x + rect.x + x, y: origin.y + rect.y + y });
  const gestures = JSON.parse(process.env.GESTURES);
  host.win32.takeMessages();
  const seen = {};
  for (const [name, { steps, expect }] of Object.entries(gestures)) {
    host.win32.sendInput(steps.map((step) => (step.type === 'move' ? at(step.x, step.y) : step)));
    // Until all the gesture's messages have come in order (the second
    // wheel turn and the second click come after a first message of the
    // same name), then a little longer for any that follow them; each
    // gesture starts at a point of its own, so that two clicks of
    // different gestures never make a double-click.
    const messages = [];
    const arrived = () => {
      messages.push(...host.win32.takeMessages());
      return inOrder(messages.map((m) => m.message), expect);
    };
    await waitFor(arrived, { what: expect.join(', '), deadlineMs: 5000 }).catch(() => {});
    await sleep(100);
    arrived();
    seen[name] = messages;
  }
  const stillThere = await real.videoOver(hostId, rect);
  // What libmpv logged up to here: its log also records the window's
  // closing at exit as a key (CLOSE_WIN).
  player.command('print-text', END_OF_INPUT);
  await waitFor(() => fs.readFileSync(process.env.LOG_FILE, 'utf8').includes(END_OF_INPUT), { what: 'the log' });
  report({ hostId, rect, focused, seen, focus: host.win32.focusedWindow(), hostAfter: host.geometry(hostId), origin, playingAfter: stillThere.colours });
  process.exit(0);
})();
