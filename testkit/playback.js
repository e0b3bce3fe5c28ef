'use strict';
// Real playback in tests: players attached to host windows on the test
// display, waiting on libmpv, and media files made on the spot.
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { setTimeout: sleep } = require('node:timers/promises');
const hostWindow = require('./host-window');

// Polls `read` until it returns something other than undefined/null/false.
// The deadline only stops a broken run from hanging: tests never time things.
async function waitFor(read, { what = 'condition', deadlineMs = 30_000, everyMs = 20 } = {}) {
  const end = Date.now() + deadlineMs;
  for (;;) {
    const value = read();
    if (value !== undefined && value !== null && value !== false) return value;
    if (Date.now() > end) throw new Error(`gave up waiting for ${what}`);
    await sleep(everyMs);
  }
}

// A player attached to a fresh host window. Xvfb has only software OpenGL,
// which libmpv uses only when allowed to (gpu-sw), so the test allows it
// before loading anything; the add-on's own options stay as they are.
function attachedPlayer(MpvPlayer, { host = { width: 400, height: 300 }, rect = [], onEvent = () => {} } = {}) {
  const hostId = hostWindow.create(host.width, host.height, host.style ?? 0, host.colour ?? 0);
  const events = { count: 0 };
  const player = new MpvPlayer({
    onEvent() {
      events.count++;
      onEvent();
    },
  });
  const attached = player.attach(hostWindow.handle(hostId), ...rect);
  player.setProperty('gpu-sw', 'yes');
  // No sound card on a test machine: keep audio errors out of the output.
  player.setProperty('ao', 'null');
  return { player, hostId, attached, events };
}

// Media files made with ffmpeg, in a temporary directory of their own.
function makeMedia(clips) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumerack-media-'));
  const files = clips.map(({ name, args }) => {
    const file = path.join(dir, name);
    execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', ...args, file]);
    return file;
  });
  return { dir, files, remove: () => fs.rmSync(dir, { recursive: true, force: true }) };
}

function probe(file) {
  const out = execFileSync('ffprobe', ['-v', 'error', '-select_streams', 'v:0', '-show_entries', 'stream=width,height:format=duration', '-of', 'json', file], { encoding: 'utf8' });
  const json = JSON.parse(out);
  return { width: json.streams[0].width, height: json.streams[0].height, duration: Number(json.format.duration) };
}

module.exports = { waitFor, attachedPlayer, makeMedia, probe };
