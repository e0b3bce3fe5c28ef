'use strict';
// What users' files and streams bring, for the cases that play each kind
// with a real libmpv (Debian's under X11, the Windows DLL under Wine): one
// table, two runners. The clips are made with Debian's ffmpeg on the Linux
// side beforehand (scripts/lib/libmpv-win-dll.js makeClips), the subtitles
// are written as they stand, and the network cases are served on 127.0.0.1
// by the case's own process (serveMedia).
//
// A row: `file` (a clip in the media folder) or `url` ('http' or 'https'
// and the path served), the `options` set before it is loaded, `subFile`
// (a subtitle file loaded with it, through sub-files) and what must show:
// the codecs of the tracks mpv selected, and `subText` on screen.
const fs = require('node:fs');
const path = require('node:path');

const SECONDS = 4;
const video = (rate = 25) => ['-f', 'lavfi', '-i', `testsrc2=s=160x120:r=${rate}:d=${SECONDS}`];
const tone = (layout = 'stereo') => ['-f', 'lavfi', '-i', `sine=f=440:d=${SECONDS},aformat=channel_layouts=${layout}`];

// Made with ffmpeg: { name, args } (args before the output file).
const CLIPS = [
  { name: 'users-h264-aac.mp4', args: [...video(), ...tone(), '-c:v', 'libx264', '-pix_fmt', 'yuv420p', '-c:a', 'aac'] },
  { name: 'users-mpeg2.mpg', args: [...video(), ...tone(), '-c:v', 'mpeg2video', '-c:a', 'mp2', '-f', 'mpeg'] },
  { name: 'users-mpeg4.avi', args: [...video(), ...tone(), '-c:v', 'mpeg4', '-c:a', 'libmp3lame'] },
  { name: 'users-wmv.wmv', args: [...video(), ...tone(), '-c:v', 'wmv2', '-c:a', 'wmav2', '-f', 'asf'] },
  { name: 'users-av1.mkv', args: [...video(), '-c:v', 'libaom-av1', '-cpu-used', '8', '-row-mt', '1', '-b:v', '200k'] },
  { name: 'users-dts.mka', args: [...tone('5.1'), '-c:a', 'dca', '-strict', '-2', '-ar', '48000'] },
  // Stereo: FFmpeg 7.1's decoder refuses the 5.1 matrix that the older
  // ffmpeg's experimental encoder writes ("invalid output channel").
  { name: 'users-truehd.mka', args: [...tone(), '-c:a', 'truehd', '-strict', '-2', '-ar', '48000'] },
  { name: 'users-ac3.mka', args: [...tone('5.1'), '-c:a', 'ac3', '-ar', '48000'] },
  // An HLS stream: its playlist and one-second MPEG-TS segments beside it.
  { name: 'users-hls/index.m3u8', args: [...video(), ...tone(), '-c:v', 'libx264', '-pix_fmt', 'yuv420p', '-c:a', 'aac', '-f', 'hls', '-hls_time', '1', '-hls_playlist_type', 'vod'] },
];

// Written as they stand: { name, text }. One cue over the whole clip.
const SUBTITLES = [
  { name: 'users-subs.srt', text: '1\n00:00:00,000 --> 00:00:30,000\nSubRip says hello\n' },
  {
    name: 'users-subs.ass',
    text: [
      '[Script Info]', 'ScriptType: v4.00+', 'PlayResX: 160', 'PlayResY: 120', '',
      '[V4+ Styles]',
      'Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding',
      'Style: Default,Arial,20,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,1,0,2,10,10,10,1', '',
      '[Events]',
      'Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text',
      'Dialogue: 0,0:00:00.00,0:00:30.00,Default,,0,0,0,,{\\b1}ASS says hello', '',
    ].join('\n'),
  },
];

// DTS and TrueHD are to be decoded here, not passed through as S/PDIF (the
// add-on's audio-spdif names both, and ao=null would take them as they are).
const DECODE = { 'audio-spdif': '' };

const CASES = {
  'H.264 and AAC in MP4': { file: 'users-h264-aac.mp4', expect: { video: 'h264', audio: 'aac' } },
  'MPEG-2 and MP2 in MPEG-PS': { file: 'users-mpeg2.mpg', expect: { video: 'mpeg2video', audio: 'mp2' } },
  'MPEG-4 part 2 and MP3 in AVI': { file: 'users-mpeg4.avi', expect: { video: 'mpeg4', audio: 'mp3' } },
  'WMV and WMA in ASF': { file: 'users-wmv.wmv', expect: { video: 'wmv2', audio: 'wmav2' } },
  'AV1 in Matroska, decoded in software': { file: 'users-av1.mkv', expect: { video: 'av1' } },
  'DTS, decoded': { file: 'users-dts.mka', options: DECODE, expect: { audio: 'dts' } },
  'TrueHD, decoded': { file: 'users-truehd.mka', options: DECODE, expect: { audio: 'truehd' } },
  'SubRip subtitles': { file: 'users-h264-aac.mp4', subFile: 'users-subs.srt', expect: { video: 'h264', sub: 'subrip', subText: 'SubRip says hello' } },
  'ASS subtitles': { file: 'users-h264-aac.mp4', subFile: 'users-subs.ass', expect: { video: 'h264', sub: 'ass', subText: 'ASS says hello' } },
  'an HLS stream over HTTP': { url: ['http', 'users-hls/index.m3u8'], expect: { video: 'h264', audio: 'aac' } },
  'MP4 over HTTPS (a self-signed certificate)': { url: ['https', 'users-h264-aac.mp4'], expect: { video: 'h264', audio: 'aac' } },
};

// S/PDIF pass-through with the add-on's own audio-spdif and an output that
// takes compressed audio (ao=null takes any format): the track goes out as
// it is, wrapped in S/PDIF frames, which is what audio-out-params shows.
// Without FFmpeg's spdif muxer mpv cannot wrap it, and the track stalls.
const SPDIF_CASES = {
  'AC-3 passed through': { file: 'users-ac3.mka', expect: { audio: 'ac3', audioOut: 'spdif-ac3' } },
  'DTS passed through': { file: 'users-dts.mka', expect: { audio: 'dts', audioOut: 'spdif-dts' } },
};

// The same where the add-on's options leave audio-spdif out (Linux: see
// docs/ARCHITECTURE.md, "The Linux fixed options") and the app sets it.
const APP_SPDIF = { 'audio-spdif': 'ac3,eac3,dts,dts-hd,truehd' };
const SPDIF_BY_APP_CASES = Object.fromEntries(Object.entries(SPDIF_CASES).map(([label, row]) => [label, { ...row, options: APP_SPDIF }]));

// The self-signed certificate of the HTTPS case (made with openssl beside
// the clips: Node cannot make one, and the Windows node.exe cannot run it).
const CERTIFICATE = { key: 'users-tls-key.pem', cert: 'users-tls-cert.pem' };
const certificateArgs = (dir) => [
  'req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '3650', '-subj', '/CN=127.0.0.1',
  '-keyout', path.join(dir, CERTIFICATE.key), '-out', path.join(dir, CERTIFICATE.cert),
];

function writeSubtitles(dir) {
  for (const { name, text } of SUBTITLES) fs.writeFileSync(path.join(dir, name), text);
}

// ---- In the case's process ----

// HTTP and HTTPS servers of `dir` on 127.0.0.1 only, closed by close() or
// after `lifetimeMs` whatever happens, so a case that goes wrong leaves no
// server behind.
async function serveMedia(dir, { lifetimeMs = 120_000 } = {}) {
  const http = require('node:http');
  const https = require('node:https');
  const handler = (request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname).slice(1);
    const file = path.join(dir, name);
    if (!file.startsWith(dir + path.sep) || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    const { size } = fs.statSync(file);
    const range = /^bytes=(\d+)-(\d*)$/.exec(request.headers.range ?? '');
    const start = range ? Number(range[1]) : 0;
    const end = range && range[2] ? Number(range[2]) : size - 1;
    response.writeHead(range ? 206 : 200, {
      'Content-Length': end - start + 1,
      'Accept-Ranges': 'bytes',
      ...(range ? { 'Content-Range': `bytes ${start}-${end}/${size}` } : {}),
    });
    fs.createReadStream(file, { start, end }).pipe(response);
  };
  const servers = [
    http.createServer(handler),
    https.createServer({ key: fs.readFileSync(path.join(dir, CERTIFICATE.key)), cert: fs.readFileSync(path.join(dir, CERTIFICATE.cert)) }, handler),
  ];
  await Promise.all(servers.map((server) => new Promise((resolve) => server.listen(0, '127.0.0.1', resolve))));
  const close = () => servers.forEach((server) => {
    server.close();
    server.closeAllConnections();
  });
  setTimeout(close, lifetimeMs).unref();
  const [httpPort, httpsPort] = servers.map((server) => server.address().port);
  return { base: { http: `http://127.0.0.1:${httpPort}/`, https: `https://127.0.0.1:${httpsPort}/` }, close };
}

// Plays the row `label` of `cases` on `player` to `position` seconds and
// reports what mpv selected, decoded and sent out. Each row runs in a
// process of its own: one file per player, so no row waits on another's
// teardown (under Wine, a video output closing while this thread waits in
// libmpv would wait for this thread's messages).
async function playCase(player, cases, label, { dir, base = {}, waitFor, position = 1 }) {
  const row = cases[label];
  const source = row.file ? path.join(dir, row.file) : base[row.url[0]] + row.url[1];
  const options = { ...row.options, ...(row.subFile ? { 'sub-files': path.join(dir, row.subFile) } : {}) };
  for (const [name, value] of Object.entries(options)) player.setProperty(name, value);
  player.command('loadfile', source);
  try {
    await waitFor(() => Number(player.getProperty('time-pos')) >= position,
      { what: `${label}: playback past ${position} s`, deadlineMs: 30_000 });
  } catch (error) {
    return { error: error.message, position: player.getProperty('time-pos'), path: player.getProperty('path') };
  }
  return {
    position: Number(player.getProperty('time-pos')),
    video: player.getProperty('current-tracks/video/codec'),
    videoFormat: player.getProperty('video-params/pixelformat'),
    audio: player.getProperty('current-tracks/audio/codec'),
    audioFormat: player.getProperty('audio-params/format'),
    audioOut: player.getProperty('audio-out-params/format'),
    sub: player.getProperty('current-tracks/sub/codec'),
    subText: player.getProperty('sub-text'),
  };
}

// ---- In the test ----

// Every case's report against its row; the failures of all, together.
function checkCases(cases, results, assert) {
  const failures = [];
  for (const [label, { expect }] of Object.entries(cases)) {
    const got = results[label];
    try {
      assert.equal(got.error, undefined, `${label}: ${JSON.stringify(got)}`);
      if (expect.video) {
        assert.equal(got.video, expect.video, `${label}: the video track's codec`);
        assert.ok(got.videoFormat, `${label}: video decoded (${JSON.stringify(got)})`);
      }
      if (expect.audio) assert.equal(got.audio, expect.audio, `${label}: the audio track's codec`);
      if (expect.audioOut) assert.equal(got.audioOut, expect.audioOut, `${label}: the format sent to the audio output`);
      else if (expect.audio) {
        assert.ok(got.audioOut && !got.audioOut.startsWith('spdif'), `${label}: audio decoded to PCM, not passed through (${got.audioOut})`);
      }
      if (expect.sub) assert.equal(got.sub, expect.sub, `${label}: the subtitle track's codec`);
      if (expect.subText) assert.equal(got.subText, expect.subText, `${label}: the subtitle on screen`);
    } catch (error) {
      failures.push(error.message);
    }
  }
  assert.deepEqual(failures, []);
}

module.exports = { CLIPS, SUBTITLES, CASES, SPDIF_CASES, SPDIF_BY_APP_CASES, CERTIFICATE, certificateArgs, writeSubtitles, serveMedia, playCase, checkCases };
