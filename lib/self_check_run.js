'use strict';
// The self-check's player: a test pattern with a tone played in the app's
// own window for a few seconds, with the add-on's fixed options as the
// app's players get them, every call timed; then the devices given back and
// the player let go. What it read becomes the report (self_check_report.js).
// runSelfCheck is selfCheck (self-check.js) with the MpvPlayer class given:
// the package's own, or in this repository's tests the build under test.
//
// The player is let go as the README's Electron example lets one go, which
// is safe on Windows: force-window=yes before attach keeps libmpv's video
// output from start to end, so no call ever lands while it closes (a read
// made then can wait for ever there: docs/responsiveness.md); stop gives the
// audio device back, and the wait for it reads current-ao and current-vo
// only. The collector destroys the player later, its window first.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { checkHandle, checkRect, checkOptions, describeSettings } = require('./self_check_arguments');
const { buildReport } = require('./self_check_report');
const { loadedLibmpv } = require('./load');

const { version } = require('../package.json');

const POLL_MS = 10;
// How long the first frame may take before the check gives up on it.
const FIRST_FRAME_DEADLINE_MS = 15_000;
// As the README's example: a player libmpv has already shut down keeps its
// outputs, so the wait for the audio device ends after a second.
const RELEASE_DEADLINE_MS = 1_000;
// getProperty is timed this many times while the pattern plays, in small
// batches so that the reads never hold the app's thread for long.
const READS = 300;
const READ_BATCH = 20;
const READ_EVERY_MS = 25;

const PATTERN_SIZE = '640x360';
const PATTERN_RATE = 30;

// libavfilter's moving colour pattern with a beeping 440 Hz tone: no file
// needed, and nothing of the user's is opened. It lasts longer than the
// check so that it never ends on its own.
function testPattern(seconds) {
  const duration = seconds + 30;
  return `av://lavfi:testsrc2=s=${PATTERN_SIZE}:r=${PATTERN_RATE}:d=${duration}[out0];sine=f=440:beep_factor=4:d=${duration}[out1]`;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const now = () => process.hrtime.bigint();
const msSince = (start) => Number(now() - start) / 1e6;

// Every call on the player, timed into the step under way ('open' or
// 'stop'): the longest single call of each step is what the app's thread
// would have been held for.
class TimedPlayer {
  constructor(MpvPlayer) {
    this.step = 'open';
    this.longestMs = { open: 0, stop: 0 };
    this.player = new MpvPlayer({ onEvent() {} });
  }

  timed(call) {
    const start = now();
    const result = call(this.player);
    const ms = msSince(start);
    if (this.step !== null && ms > this.longestMs[this.step]) this.longestMs[this.step] = ms;
    return result;
  }

  get(name) {
    return this.timed((player) => player.getProperty(name));
  }

  set(name, value) {
    return this.timed((player) => player.setProperty(name, value));
  }

  command(...words) {
    return this.timed((player) => player.command(...words));
  }
}

// Polls `check` every POLL_MS until it gives something other than
// undefined, or the deadline passes (undefined then).
async function poll(check, deadlineMs) {
  const end = Date.now() + deadlineMs;
  for (;;) {
    const value = check();
    if (value !== undefined || Date.now() > end) return value;
    await sleep(POLL_MS);
  }
}

// The first frame, in ms from loadfile: the first read of time-pos above 0.
// libmpv reads 0 from the moment the file opens; above 0, it has shown the
// first frame and played on (within one frame of the pattern, 33 ms).
function firstFrame(timed, loadedAt) {
  return poll(() => (Number(timed.get('time-pos')) > 0 ? msSince(loadedAt) : undefined), FIRST_FRAME_DEADLINE_MS);
}

// getProperty('pause') timed READS times, READ_BATCH at a time, while the
// pattern plays for `seconds`: µs each.
async function timeReads(timed, seconds) {
  const end = Date.now() + seconds * 1000;
  const us = [];
  while (Date.now() < end) {
    for (let i = 0; i < READ_BATCH && us.length < READS; i++) {
      const start = now();
      timed.get('pause');
      us.push(Number(now() - start) / 1e3);
    }
    await sleep(READ_EVERY_MS);
  }
  return us;
}

// What libmpv says of its outputs, decoder and itself while the pattern
// plays. A property this libmpv lacks reads null (current-gpu-context came
// with mpv 0.38).
const READINGS = [
  'mpv-version', 'ffmpeg-version', 'current-vo', 'gpu-api', 'current-gpu-context', 'video-format', 'hwdec', 'hwdec-current',
  'frame-drop-count', 'decoder-frame-drop-count', 'video-params/w', 'video-params/h', 'current-ao', 'audio-device',
  'audio-device-list', 'audio-exclusive', 'audio-spdif', 'audio-codec-name', 'audio-out-params/format', 'time-pos',
];

function readAll(timed) {
  return Object.fromEntries(READINGS.map((name) => [name, timed.get(name)]));
}

// stop, then the wait of the README's example: until current-ao reads null
// and the video output is up, or a second has passed. { released, ao }: ao
// is what current-ao read last.
async function release(timed) {
  timed.step = 'stop';
  timed.command('stop');
  let ao;
  const released = await poll(() => {
    ao = timed.get('current-ao');
    return ao === null && timed.get('current-vo') !== null ? true : undefined;
  }, RELEASE_DEADLINE_MS);
  timed.step = null;
  return { released: released === true, ao };
}

// WASAPI's mode, which no property of libmpv's tells, is in its log: each
// format it settles on is logged "Accepted as … (exclusive)" or "(shared)",
// and the last one is the stream that opened. The companion's DLL opens
// shared mode where the device refuses exclusive mode, and says so
// ("Exclusive mode refused"). So the check's player logs to a temporary file
// of its own, read once the device is given back and then removed. The file
// is in a folder made for it (mkdtemp), never at a name guessed in a shared
// temporary folder, where another user could have put a link to a file of
// the app's for libmpv to write over.
// Without a temporary folder to write in, there is no log (file null).
function wasapiLog() {
  let dir = null;
  try {
    dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumerack-mpv-self-check-'));
  } catch {
    // The mode is inferred, as without a log.
  }
  const file = dir && path.join(dir, 'mpv.log');
  return {
    file,
    // The log and its folder go, however the check ended. An empty log-file
    // closes the file first, so that Windows lets it be removed.
    remove(player) {
      if (dir === null) return;
      player.setProperty('log-file', '');
      try {
        fs.rmSync(dir, { recursive: true, force: true });
      } catch {
        // Left in the temporary folder: nothing of the app's depends on it.
      }
    },
    read(timed) {
      let text = '';
      if (file !== null) {
        timed.set('log-file', '');
        try {
          text = fs.readFileSync(file, 'utf8');
        } catch {
          // No log (an app's own log-file replaced it): the mode is inferred.
        }
      }
      const accepted = [...text.matchAll(/\[ao\/wasapi\] Accepted as .* \((exclusive|shared)\)\s*$/gm)];
      return {
        mode: accepted.length > 0 ? accepted[accepted.length - 1][1] : null,
        exclusiveRefused: /\[ao\/wasapi\] Exclusive mode refused/.test(text),
      };
    },
  };
}

// The player's idle video output shows black until the collector destroys
// it: moved out of sight, beyond the host's client area (a child window is
// clipped to its parent), at the same size, so libmpv draws nothing new.
function putAway(timed, { width, height }) {
  timed.player.resize(-width, -height, width, height);
}

// Plays the pattern (or the app's `source`) in the rectangle of the window
// `handle` names, and resolves to what was read. Never throws for what it
// finds; the player is let go before it resolves.
async function play(MpvPlayer, handle, rect, settings) {
  const started = now();
  const timed = new TimedPlayer(MpvPlayer);
  const readings = { settings: describeSettings(settings), rect, firstFrameDeadlineMs: FIRST_FRAME_DEADLINE_MS, patternRate: PATTERN_RATE };
  const log = wasapiLog();
  try {
    timed.set('force-window', 'yes');
    if (log.file !== null) timed.set('log-file', log.file);
    const attachStart = now();
    readings.attached = timed.timed((player) => player.attach(handle, rect.x, rect.y, rect.width, rect.height));
    readings.attachMs = msSince(attachStart);
    if (!readings.attached) return readings;
    for (const [name, value] of Object.entries(settings.properties)) timed.set(name, value);
    const loadedAt = now();
    readings.loadStatus = timed.command('loadfile', settings.source ?? testPattern(settings.seconds));
    readings.firstFrameMs = await firstFrame(timed, loadedAt) ?? null;
    timed.step = null;
    if (readings.firstFrameMs !== null) readings.readUs = await timeReads(timed, settings.seconds);
    readings.properties = readAll(timed);
    ({ released: readings.released, ao: readings.afterStopAo } = await release(timed));
    readings.wasapi = log.read(timed);
    putAway(timed, rect);
    return readings;
  } finally {
    log.remove(timed.player);
    readings.longestMs = timed.longestMs;
    readings.ms = msSince(started);
    // The last reference: the collector destroys the player from here on.
    timed.player = null;
  }
}

// What is found before or around the player (an add-on that does not
// load, a failure of the check itself) is a problem of the report too.
function reportOf(readings, extraProblems = []) {
  const report = buildReport(readings, { libmpvPath: loadedLibmpv(), version });
  report.problems.push(...extraProblems);
  return report;
}

const failedReadings = (settings, rect) => ({ failed: true, settings: describeSettings(settings), rect, longestMs: { open: null, stop: null } });

// Throws for bad arguments at the call; otherwise resolves to the report.
// `MpvPlayer` is the class, or a function that loads it.
function runSelfCheck(MpvPlayer, handle, rect, options) {
  checkHandle(handle);
  const area = checkRect(rect);
  const settings = checkOptions(options);
  return (async () => {
    let Player;
    try {
      Player = MpvPlayer.prototype?.attach ? MpvPlayer : MpvPlayer();
    } catch (error) {
      return reportOf(failedReadings(settings, area), [`The add-on did not load: ${error.message}`]);
    }
    try {
      return reportOf(await play(Player, handle, area, settings));
    } catch (error) {
      return reportOf(failedReadings(settings, area), [`The self-check itself failed: ${error.stack ?? error}`]);
    }
  })();
}

module.exports = { runSelfCheck, testPattern, READS, FIRST_FRAME_DEADLINE_MS };
