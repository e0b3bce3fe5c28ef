'use strict';
// The real libmpv-2.dll on Windows (under Wine in this project), for the
// cases of test/win32-real/: the add-on loaded the way the package loads it,
// players playing into host windows of a colour of their own, and what the
// screen shows over them.
//
// Each case runs in a process of its own (runCase): a process loads libmpv
// once, and a case that goes wrong may hang or end the process. A case is a
// file of the test's cases/ folder (caseFile) that starts with real-case.js,
// or a few lines of source; it reports one line of JSON last, and runCase
// returns it parsed, with the exit status and how long the process took.
const assert = require('node:assert/strict');
const path = require('node:path');
const { settings } = require('../../testkit/paths');
const host = require('../../testkit/host-window');
const { waitFor } = require('../../testkit/playback');
const { runChild, lastJsonLine, caseFile } = require('./child');

// Clips made on the Linux side with ffmpeg (scripts/lib/libmpv-win-dll.js), by name.
const mediaFile = (name) => path.join(settings.testMedia(), name);

// The test pattern (60 s, 4:3, no sound track: the audio output is never
// opened): colour bars, a gradient, a moving box and a running clock, so the
// picture has many colours and changes every frame.
const TEST_PATTERN = 'pattern.mp4';

// A host colour that the test pattern never shows exactly.
const HOST_COLOUR = 0x2a7f3c;
const WS_POPUP = 0x80000000; // no frame: the client area starts at the window's corner

function hostWindow(width = 480, height = 360, colour = HOST_COLOUR) {
  return host.create(width, height, WS_POPUP, colour);
}

// A player with the add-on's own options and nothing else, attached over
// `rect` and loading `source`; `options` are set after attach, over the
// add-on's. (Under Wine, Direct3D 11 is wined3d's over Mesa's llvmpipe, which
// libplacebo takes as a hardware adapter: no gpu-sw needed.)
function startPlayer(MpvPlayer, hostId, rect, { source = mediaFile(TEST_PATTERN), options = {} } = {}) {
  const player = new MpvPlayer({ onEvent() {} });
  const attached = player.attach(host.handle(hostId), rect.x, rect.y, rect.width, rect.height);
  for (const [name, value] of Object.entries(options)) player.setProperty(name, value);
  const loaded = player.command('loadfile', source);
  return { player, attached, loaded };
}

const playing = (player, seconds = 0.2) =>
  waitFor(() => Number(player.getProperty('time-pos')) > seconds, { what: `playback past ${seconds} s` });

// ---- The screen ----

// What the screen shows over the host's client area.
const screenOf = (hostId) => {
  const { width, height } = host.geometry(hostId);
  return host.pixels(hostId, 0, 0, width, height);
};

const inside = (rect, x, y, inset = 0) =>
  x >= rect.x + inset && x < rect.x + rect.width - inset && y >= rect.y + inset && y < rect.y + rect.height - inset;

// Figures of one screen shot against the video rectangle: the distinct
// colours inside it (2 pixels in from its edges), and the pixels outside it
// that are not the host's colour.
function measure(image, rect, hostColour = HOST_COLOUR) {
  const colours = new Set();
  let foreignOutside = 0;
  let outside = 0;
  for (let y = 0; y < image.height; y++) {
    for (let x = 0; x < image.width; x++) {
      const rgb = host.pixelAt(image, x, y);
      if (inside(rect, x, y, 2)) colours.add(rgb);
      else if (!inside(rect, x, y)) {
        outside++;
        if (rgb !== hostColour) foreignOutside++;
      }
    }
  }
  return { colours: colours.size, outside, foreignOutside };
}

// Pixels inside the rectangle that differ between two shots.
function changedInside(a, b, rect) {
  let changed = 0;
  for (let y = rect.y; y < rect.y + rect.height; y++) {
    for (let x = rect.x; x < rect.x + rect.width; x++) {
      if (host.pixelAt(a, x, y) !== host.pixelAt(b, x, y)) changed++;
    }
  }
  return changed;
}

// The pixels of the rectangle that are neither the host's colour nor black:
// what video covers of it. 100 means the whole rectangle.
function coveredPercent(image, rect, hostColour = HOST_COLOUR) {
  let covered = 0;
  for (let y = rect.y; y < rect.y + rect.height; y++) {
    for (let x = rect.x; x < rect.x + rect.width; x++) {
      const rgb = host.pixelAt(image, x, y);
      if (rgb !== hostColour && rgb !== 0) covered++;
    }
  }
  return Math.round((1000 * covered) / (rect.width * rect.height)) / 10;
}

// Waits until the test pattern fills `rect` on screen (many colours inside,
// the host's colour all around), and returns the shot's figures.
function videoOver(hostId, rect, { pump = true, minColours = 100, deadlineMs = 30_000 } = {}) {
  return waitFor(() => {
    // The host paints its background only when its messages are handled.
    if (pump) host.sync();
    const image = screenOf(hostId);
    const figures = measure(image, rect);
    return figures.colours >= minColours && figures.foreignOutside === 0 && { ...figures, image };
  }, { what: `the test pattern over ${JSON.stringify(rect)}`, deadlineMs });
}

// libmpv's own window: the one child of the add-on's child window.
function libmpvWindow(hostId) {
  const [child] = host.children(hostId);
  const inner = child === undefined ? [] : host.children(child);
  return inner.length === 1 ? inner[0] : null;
}

// ---- The host's message loop ----

// An app's UI thread takes its window messages all the time; node.exe's
// does not, so a case does it on a timer. It matters with libmpv under
// Wine: a window hidden or resized without SWP_DEFERERASE has Wine send its
// parent WM_NCPAINT and WM_ERASEBKGND and wait for them to be handled, and
// libmpv's window is a child of the add-on's, of this thread. Until this
// thread takes its messages, libmpv's window thread waits, and with it
// whatever libmpv does through that thread (the DLL's mpv defers the erase
// where its window goes; see the video track case in
// win32-real/video.test.js for the wait that no message loop ended).
const MESSAGE_LOOP_MS = 10;

function runMessageLoop() {
  const loop = setInterval(() => host.sync(), MESSAGE_LOOP_MS);
  // It keeps nothing alive: the cases end when their players have gone.
  loop.unref();
  return loop;
}

// ---- Cases in processes of their own ----

// A case given as source text starts as a case file does (real-case.js).
const CASE_PRELUDE = "const { MpvPlayer, real, host, report } = require(process.env.SUPPORT + '/real-case');\n";

// Whether a case's process was ended by Wine's X11 driver: status 1 without
// the exit line of Node's 'exit' event (exit-status.js), which is how
// Xlib's default error handler ends a process (exit(1) from below Node),
// and Wine's driver passes it the X errors it does not expect. Seen in 3 of
// about 30 runs of a player collected while it plays, on a busy machine:
// libmpv's render thread (in wined3d) presents once more into libmpv's
// video window after that window was destroyed with the add-on's (the order
// the add-on must take on Windows, and the one a host that destroys its
// window takes), through a device context Wine has freed, whose rectangle
// it then gives the window's X11 client window: ConfigureWindow to
// 13624128 x 1, BadAlloc. The add-on makes no X11 requests under Wine; on
// Windows such a present fails harmlessly. A case that printed its report
// had its say: a watchdog that ends a hung case's process reports first.
const endedByWineX11 = (result) =>
  result.platformStatus === 1 && result.signal === null && result.exitCode === null && lastJsonLine(result.stdout) === null;

// How many times a case ended by Wine's X11 driver is run again.
const WINE_X11_RETRIES = 2;

// Runs a case, a file (caseFile) or source text, in a child process with a
// time limit. A run ended by Wine's X11 driver is run again, at most
// WINE_X11_RETRIES times, and said so on stderr; `wineX11Ends` counts them.
// `cwd` is the child's current folder. `report` is the last line of JSON
// the case printed.
function runCase(script, { timeoutMs = 60_000, env = {}, preload = [], messageLoop = true, cwd } = {}) {
  const caseEnv = { LUMERACK_TEST_PRELOAD: JSON.stringify(preload), LUMERACK_TEST_MESSAGE_LOOP: messageLoop ? '1' : '0', ...env };
  const source = script.includes('\n') || !script.endsWith('.js') ? CASE_PRELUDE + script : script;
  for (let wineX11Ends = 0; ; wineX11Ends++) {
    const started = process.hrtime.bigint();
    const result = runChild(source, { timeoutMs, env: caseEnv, cwd });
    const ms = Math.round(Number(process.hrtime.bigint() - started) / 1e6);
    if (!endedByWineX11(result) || wineX11Ends === WINE_X11_RETRIES) {
      return { ...result, ms, report: lastJsonLine(result.stdout), wineX11Ends };
    }
    process.stderr.write(`a case's process was ended by Wine's X11 driver (exit 1 without Node's 'exit' event) after ${ms} ms: running it again\n`);
  }
}

// What a failed case's assertion message shows of the child.
const childOutput = (result) => `exit ${result.status} (the platform said ${result.platformStatus}, the exit line ${result.exitCode ?? 'missing'}) signal ${result.signal} after ${result.ms} ms${result.wineX11Ends ? `, after ${result.wineX11Ends} earlier runs ended by Wine's X11 driver` : ''}\n${result.stdout}\n${result.stderr}`;

// runCase for a case that has to end with status 0: anything else fails the
// test with what the child wrote (after `label`, where given). Returns the
// result, its report in `report`.
function runPassingCase(source, { label, ...options } = {}) {
  const result = runCase(source, options);
  assert.equal(result.status, 0, label === undefined ? childOutput(result) : `${label}: ${childOutput(result)}`);
  return result;
}

module.exports = {
  HOST_COLOUR,
  mediaFile,
  hostWindow,
  startPlayer,
  playing,
  screenOf,
  measure,
  changedInside,
  coveredPercent,
  videoOver,
  libmpvWindow,
  runMessageLoop,
  caseFile,
  runCase,
  runPassingCase,
  childOutput,
};
