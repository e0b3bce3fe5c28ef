'use strict';
// Sound through a real audio path, for the cases that play each kind of
// sound track with the add-on's own options and listen to the tests'
// PulseAudio sink (testkit/pulse.js): Debian's libmpv under X11 through its
// pulse output, the Windows DLL under Wine through WASAPI and winepulse. One
// table, two runners. The clips are made with Debian's ffmpeg on the Linux
// side beforehand (scripts/lib/libmpv-win-dll.js makeClips): a 440 Hz tone
// in every channel, with a test picture where the row has video.
//
// A row: `file`, the audio `codec` mpv selects, and `video` where the file
// has a video track.
const { recordTone } = require('./pulse');

const SECONDS = 6;
const TONE_HZ = 440;
const picture = ['-f', 'lavfi', '-i', `testsrc2=s=160x120:r=25:d=${SECONDS}`];
const tone = (layout) => ['-f', 'lavfi', '-i', `sine=f=${TONE_HZ}:d=${SECONDS},aformat=channel_layouts=${layout}`];
const h264 = ['-c:v', 'libx264', '-preset', 'veryfast', '-pix_fmt', 'yuv420p'];
// Everything at 48 kHz, as films are.
const audio = (codec, ...extra) => ['-c:a', codec, ...extra, '-ar', '48000'];

// Made with ffmpeg: { name, args } (args before the output file).
const CLIPS = [
  { name: 'sound-h264-aac.mp4', args: [...picture, ...tone('stereo'), ...h264, ...audio('aac')] },
  { name: 'sound-h264-ac3-5.1.mkv', args: [...picture, ...tone('5.1'), ...h264, ...audio('ac3')] },
  { name: 'sound-ac3-5.1.mka', args: [...tone('5.1'), ...audio('ac3')] },
  { name: 'sound-eac3-5.1.mka', args: [...tone('5.1'), ...audio('eac3')] },
  { name: 'sound-h264-dts-5.1.mkv', args: [...picture, ...tone('5.1'), ...h264, ...audio('dca', '-strict', '-2')] },
  // Stereo: FFmpeg 7.1's decoder refuses the 5.1 matrix that the older
  // ffmpeg's experimental encoder writes.
  { name: 'sound-truehd.mka', args: [...tone('stereo'), ...audio('truehd', '-strict', '-2')] },
  { name: 'sound-flac.flac', args: [...tone('stereo'), ...audio('flac')] },
  { name: 'sound-h264-opus.mkv', args: [...picture, ...tone('stereo'), ...h264, '-c:a', 'libopus'] },
];

const CASES = {
  'H.264 and AAC': { file: 'sound-h264-aac.mp4', codec: 'aac', video: true },
  'H.264 and AC-3 5.1': { file: 'sound-h264-ac3-5.1.mkv', codec: 'ac3', video: true },
  'AC-3 5.1, no video': { file: 'sound-ac3-5.1.mka', codec: 'ac3' },
  'E-AC-3 5.1, no video': { file: 'sound-eac3-5.1.mka', codec: 'eac3' },
  'H.264 and DTS 5.1': { file: 'sound-h264-dts-5.1.mkv', codec: 'dts', video: true },
  'TrueHD, no video': { file: 'sound-truehd.mka', codec: 'truehd' },
  'FLAC, no video': { file: 'sound-flac.flac', codec: 'flac' },
  'H.264 and Opus': { file: 'sound-h264-opus.mkv', codec: 'opus', video: true },
};

// How long a row plays before it is measured, and how long its sound is
// recorded meanwhile. Pace is media time over wall time across the
// recording.
const WARM_UP_SECONDS = 0.5;
const RECORD_MS = 1500;

// In the case's process: plays `file` on `player` (attached, with no option
// set over the add-on's but what the case needs), records the sink while it
// plays, and reports what a listener and an app would see. A track that
// does not get past the warm-up within `deadlineMs` reports where it stopped
// instead.
async function playAndListen(player, file, { waitFor, recorder = recordTone, deadlineMs = 30_000 }) {
  player.command('loadfile', file);
  try {
    await waitFor(() => Number(player.getProperty('time-pos')) >= WARM_UP_SECONDS,
      { what: `playback past ${WARM_UP_SECONDS} s`, deadlineMs });
  } catch (error) {
    return { error: error.message, position: player.getProperty('time-pos'), ao: player.getProperty('current-ao'), aid: player.getProperty('aid') };
  }
  const start = { position: Number(player.getProperty('time-pos')), wall: process.hrtime.bigint() };
  const sound = await recorder(RECORD_MS);
  const position = Number(player.getProperty('time-pos'));
  const wall = Number(process.hrtime.bigint() - start.wall) / 1e9;
  const avsync = player.getProperty('avsync');
  return {
    ao: player.getProperty('current-ao'),
    audio: player.getProperty('current-tracks/audio/codec'),
    audioOut: player.getProperty('audio-out-params/format'),
    audioOutRate: Number(player.getProperty('audio-out-params/samplerate')),
    audioOutChannels: player.getProperty('audio-out-params/channel-count'),
    exclusive: player.getProperty('audio-exclusive'),
    hasVideo: player.getProperty('current-tracks/video/codec') !== null,
    media: Math.round(1000 * (position - start.position)) / 1000,
    wall: Math.round(1000 * wall) / 1000,
    pace: Math.round(1000 * ((position - start.position) / wall)) / 1000,
    avsync: avsync === null ? null : Number(avsync),
    dbfs: sound.dbfs,
    frequency: sound.frequency,
    recorded: sound.note ?? `${sound.seconds} s recorded`,
  };
}

// What each row must show, against the expected output (`ao`, the audio
// output's name): the track decoded and sent to that output as PCM, media
// time going at the wall clock's pace, video (where there is some) in step
// with the sound, and the clip's tone in the recording. The failures of all,
// together.
const PACE = { low: 0.8, high: 1.25 };
const AVSYNC_SECONDS = 0.05;
const TONE_TOLERANCE_HZ = 5;
const LEVEL_DBFS = { low: -40, high: -15 };

function checkSound(cases, results, assert, { ao }) {
  const failures = [];
  for (const [label, row] of Object.entries(cases)) {
    const got = results[label];
    try {
      assert.equal(got.error, undefined, `${label}: ${JSON.stringify(got)}`);
      assert.equal(got.ao, ao, `${label}: the audio output (${JSON.stringify(got)})`);
      assert.equal(got.audio, row.codec, `${label}: the audio track's codec`);
      assert.ok(got.audioOut && !got.audioOut.startsWith('spdif'), `${label}: decoded to PCM (${got.audioOut})`);
      assert.equal(got.hasVideo, Boolean(row.video), `${label}: a video track`);
      assert.ok(got.pace >= PACE.low && got.pace <= PACE.high, `${label}: ${got.media} s of media in ${got.wall} s`);
      if (row.video) assert.ok(Math.abs(got.avsync) <= AVSYNC_SECONDS, `${label}: A/V sync ${got.avsync} s`);
      assert.ok(Math.abs(got.frequency - TONE_HZ) <= TONE_TOLERANCE_HZ, `${label}: the recording's tone is ${got.frequency} Hz (${got.recorded})`);
      assert.ok(got.dbfs >= LEVEL_DBFS.low && got.dbfs <= LEVEL_DBFS.high, `${label}: the recording's level is ${got.dbfs} dBFS (${got.recorded})`);
    } catch (error) {
      failures.push(error.message);
    }
  }
  assert.deepEqual(failures, []);
}

// The table as a note: one line a row.
const describe = (results) => Object.entries(results).map(([label, r]) => (r.error
  ? `${label}: ${r.error} (time-pos ${r.position}, current-ao ${r.ao}, aid ${r.aid})`
  : `${label}: ${r.ao} ${r.audioOut} ${r.audioOutRate} Hz ${r.audioOutChannels} ch, ${r.media} s in ${r.wall} s, avsync ${r.avsync}, ${r.dbfs} dBFS ${r.frequency} Hz`)).join('\n');

module.exports = { CLIPS, CASES, TONE_HZ, PACE, playAndListen, checkSound, describe };
