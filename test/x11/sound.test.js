'use strict';
// Sound through a real audio path with Debian's libmpv: each clip of
// testkit/sound-media.js played with the add-on's Linux options into a
// PulseAudio server of this file's own (testkit/pulse.js: a null sink, which
// takes PCM only unless told otherwise), with the sink's monitor recorded
// while it plays. The Windows DLL plays the same table under Wine
// (test/win32-real/sound.test.js). Each clip in a process of its own.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const host = require('../../testkit/host-window');
const pulse = require('../../testkit/pulse');
const sound = require('../../testkit/sound-media');
const { ensureMedia } = require('../../scripts/lib/libmpv-win-dll');
const { runChild, lastJsonLine } = require('../support/child');

const skip = host.displaySkip();
const CASE = path.join(__dirname, 'cases', 'sound.js');
const PASS_THROUGH = { 'audio-spdif': 'ac3,eac3,dts,dts-hd,truehd' };

function playRow(server, row, { options, deadlineMs } = {}) {
  const file = path.join(ensureMedia(), row.file);
  const result = runChild(CASE, { env: { ...server.env, LUMERACK_SOUND_CASE: JSON.stringify({ file, options, deadlineMs }) }, timeoutMs: 60_000 });
  const report = result.status === 0 ? lastJsonLine(result.stdout) : null;
  return report ?? { error: `exit ${result.status} ${result.signal}\n${result.stdout}\n${result.stderr}` };
}

async function withServer(t, options) {
  const server = await pulse.startServer(options);
  t.after(() => server.stop());
  return server;
}

test('every kind of sound track plays with the add-on\'s options: decoded, at real pace, in sync, the tone in the sink', { skip }, async (t) => {
  const server = await withServer(t);
  const results = {};
  for (const [label, row] of Object.entries(sound.CASES)) results[label] = playRow(server, row);
  t.diagnostic(sound.describe(results));
  sound.checkSound(sound.CASES, results, assert, { ao: 'pulse' });
});

// Why the Linux options leave audio-spdif out (docs/ARCHITECTURE.md, "The
// Linux fixed options"): an app that sets it gets pass-through where the
// sink takes it, and, from Debian's libmpv, a track that never starts where
// the sink refuses it, the common case. Should a libmpv play on there, the
// second half fails, and the option can come back.
test('audio-spdif set by the app: S/PDIF where the sink takes it, and a track stuck at 0:00 where it refuses it', { skip }, async (t) => {
  const row = sound.CASES['AC-3 5.1, no video'];
  const receiver = await withServer(t, { passthrough: true });
  const taken = playRow(receiver, row, { options: PASS_THROUGH });
  const speakers = await withServer(t);
  // It stays at 0 for good (the runs watched for 70 s): a few
  // seconds show it.
  const refused = playRow(speakers, row, { options: PASS_THROUGH, deadlineMs: 5_000 });
  t.diagnostic(JSON.stringify({ taken, refused }));
  assert.equal(taken.error, undefined, JSON.stringify(taken));
  assert.deepEqual([taken.ao, taken.audioOut], ['pulse', 'spdif-ac3']);
  assert.ok(taken.pace >= sound.PACE.low && taken.pace <= sound.PACE.high, `${taken.media} s of media in ${taken.wall} s`);
  assert.match(refused.error ?? '', /gave up waiting for playback past/, JSON.stringify(refused));
  assert.deepEqual([Number(refused.position), refused.ao], [0, null], JSON.stringify(refused));
});
