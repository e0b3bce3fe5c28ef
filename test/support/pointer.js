'use strict';
// Real mouse and keyboard input on the test display: xdotool moves the
// pointer and presses buttons and keys through the XTEST extension, so the X
// server routes them as it routes a user's. And a GTK window as an app's
// host (gtk-host.py), whose own handlers report what they get.
const { execFileSync, spawn } = require('node:child_process');
const path = require('node:path');
const readline = require('node:readline');
const { setTimeout: sleep } = require('node:timers/promises');
const { waitFor } = require('../../testkit/playback');

const { withoutSanitizers: plainEnvironment } = require('../../testkit/plain-environment');

// One xdotool command line; `--sync` where a step must have reached the server.
const xdotool = (...args) => execFileSync('xdotool', args.map(String), { env: plainEnvironment() });

// Moves the pointer to x, y of the screen, and returns once it is there.
// xdotool's --sync waits for the pointer to move, which it never does when
// it is there already (xdotool then gives up after 15 s).
function moveTo(x, y) {
  const here = String(xdotool('getmouselocation', '--shell'));
  if (here.includes(`X=${x}\n`) && here.includes(`Y=${y}\n`)) return;
  xdotool('mousemove', '--sync', x, y);
}

const HOLD = Symbol('hold the button');

// The gestures, each at a point of its own in the video's coordinates (x, y
// from the rectangle's corner), as xdotool steps: far enough apart that no
// two clicks of different gestures make a double-click.
const GESTURES = {
  click: { at: [40, 40], steps: [['click', 1]] },
  'double-click': { at: [140, 40], steps: [['click', '--repeat', 2, '--delay', 80, 1]] },
  wheel: { at: [100, 100], steps: [['click', 4], ['click', 5]] },
  key: { at: [60, 110], steps: [['key', 'a']] },
  // HOLD: the button stays down until the caller's hold() resolves, as a
  // user's hand holds it. mpv starts a window drag from its core thread
  // after the motion, and its video output then asks the window manager
  // only if the last button event it saw is still the press: a release
  // that came first (xdotool's, at once) makes it ask nothing.
  drag: { at: [20, 120], steps: [['mousedown', 1], ['mousemove_relative', '--sync', 30, 5], ['mousemove_relative', '--sync', 30, 5], HOLD, ['mouseup', 1]] },
};

// How long after a gesture what it caused is taken: libmpv's threads act on
// input of their own (a request to move a window, say) a little later.
const SETTLE_MS = 250;

// How long a held button stays down unless the caller says: a short press
// and hold, as a hand makes one.
const HOLD_MS = 300;

// Plays every gesture over `rect` of a window whose client area starts at
// `origin` on the screen. After each, `take()` is called until
// `arrived(name, events)` holds for what it returned (a receiver in another
// process reports late), and once more SETTLE_MS later; returns the events
// of each gesture by name. `hold(name)` is awaited where a gesture holds a
// button down (HOLD); by default the button is held HOLD_MS.
async function playGestures(origin, rect, take, arrived = () => true, hold = () => sleep(HOLD_MS)) {
  const seen = {};
  for (const [name, { at, steps }] of Object.entries(GESTURES)) {
    moveTo(origin.x + rect.x + at[0], origin.y + rect.y + at[1]);
    for (const step of steps) {
      if (step === HOLD) await hold(name);
      else xdotool(...step);
    }
    const events = [];
    await waitFor(() => {
      events.push(...take());
      return arrived(name, events);
    }, { what: `what the ${name} causes`, deadlineMs: 10_000 });
    await sleep(SETTLE_MS);
    events.push(...take());
    seen[name] = events;
  }
  return seen;
}

// A GTK 3 window of width x height at the screen's corner, in a python3 of
// its own (Debian's, with python3-gi): { id, events(), close() }, where
// events() takes what its handlers reported since the last call.
async function gtkHost(width, height) {
  const child = spawn('/usr/bin/python3', [path.join(__dirname, 'gtk-host.py'), width, height], {
    stdio: ['pipe', 'pipe', 'inherit'],
    env: plainEnvironment(),
  });
  let id = null;
  let events = [];
  readline.createInterface({ input: child.stdout }).on('line', (line) => {
    const event = JSON.parse(line);
    if (event.type === 'ready') id = event.xid;
    else events.push(event);
  });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  await waitFor(() => {
    if (child.exitCode !== null) throw new Error(`the GTK host ended with ${child.exitCode} (apt-get install python3-gi gir1.2-gtk-3.0)`);
    return id;
  }, { what: 'the GTK window' });
  return {
    id,
    events: () => {
      const taken = events;
      events = [];
      return taken;
    },
    close: () => {
      child.stdin.end();
      return exited;
    },
  };
}

module.exports = { xdotool, moveTo, GESTURES, HOLD_MS, playGestures, gtkHost };
