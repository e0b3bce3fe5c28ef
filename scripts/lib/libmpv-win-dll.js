'use strict';
// The real Windows libmpv for the Windows tests and the Windows demo:
// build/libmpv-win/libmpv-2.dll, made by npm run build:libmpv-win. Where it
// exists, npm run test:win runs test/win32-real/ against it as well.
//
// The Windows node.exe cannot run Linux programs, so the clips those cases
// play are made here with ffmpeg beforehand, into build/win-media/.
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { libmpvWin: layout } = require('../../testkit/paths');
const usersMedia = require('../../testkit/users-media');
const soundMedia = require('../../testkit/sound-media');

const available = () => fs.existsSync(layout.dll);

// { name, ffmpeg arguments }. h264 in mp4 with AAC sound (h264-aac.mp4):
// what D3D11VA would decode, and a sound track for the audio output to open.
const CLIPS = [
  // The test pattern: colour bars, a gradient, a moving box and a running
  // clock, so the picture has many colours and changes every frame; 4:3
  // like every rectangle the cases play it in, so it fills them.
  {
    name: 'pattern.mp4',
    args: [
      '-f', 'lavfi', '-i', 'testsrc2=s=320x240:r=30:d=60',
      '-c:v', 'libx264', '-preset', 'veryfast', '-pix_fmt', 'yuv420p',
    ],
  },
  {
    name: 'h264-aac.mp4',
    args: [
      '-f', 'lavfi', '-i', 'testsrc2=s=320x240:r=30:d=20',
      '-f', 'lavfi', '-i', 'sine=f=440:d=20',
      '-c:v', 'libx264', '-pix_fmt', 'yuv420p', '-c:a', 'aac', '-shortest',
    ],
  },
];

// Clips for the Windows programs, kept in `dir` (this module's, or the
// Windows bench's): each made once with ffmpeg, under a temporary name of
// this process's own until whole, so a clip that an interrupted run left
// half made is made again, and two runs making it at once do not collide.
function makeClips(dir, clips) {
  fs.mkdirSync(dir, { recursive: true });
  for (const { name, args } of clips) {
    const file = path.join(dir, name);
    if (fs.existsSync(file)) continue;
    fs.mkdirSync(path.dirname(file), { recursive: true });
    const partial = `${file}.part-${process.pid}${path.extname(file)}`;
    execFileSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', ...args, partial]);
    fs.renameSync(partial, file);
  }
  return dir;
}

// The files of what users bring (testkit/users-media.js): its clips, its
// subtitles, and the HTTPS case's self-signed certificate.
function makeUsersMedia(dir) {
  makeClips(dir, usersMedia.CLIPS);
  usersMedia.writeSubtitles(dir);
  const { key, cert } = usersMedia.CERTIFICATE;
  if (!fs.existsSync(path.join(dir, key)) || !fs.existsSync(path.join(dir, cert))) {
    execFileSync('openssl', usersMedia.certificateArgs(dir), { stdio: 'ignore' });
  }
  return dir;
}

// A display's ICC profile, for the colour management case: Adobe RGB (1998),
// wider than the sRGB of the clips, from Debian's colord-data
// (scripts/install-win-deps.sh), copied beside the clips for the Windows
// programs, which see only the checkout.
const ICC_PROFILE = { name: 'AdobeRGB1998.icc', from: '/usr/share/color/icc/colord/AdobeRGB1998.icc' };

function copyIccProfile(dir) {
  const file = path.join(dir, ICC_PROFILE.name);
  if (fs.existsSync(file)) return dir;
  if (!fs.existsSync(ICC_PROFILE.from)) throw new Error(`${ICC_PROFILE.from} is missing: bash scripts/install-win-deps.sh`);
  fs.copyFileSync(ICC_PROFILE.from, file);
  return dir;
}

// All of them, with the clips of the sound cases (testkit/sound-media.js).
const ensureMedia = () => makeClips(makeUsersMedia(makeClips(layout.mediaDir, CLIPS)), soundMedia.CLIPS);

// What the Windows processes need, with paths already in Windows form.
function environment(toWindowsPath) {
  return {
    LUMERACK_MPV_LIBMPV_DIR: toWindowsPath(layout.dllDir),
    LUMERACK_TEST_MEDIA: toWindowsPath(copyIccProfile(ensureMedia())),
  };
}

module.exports = { ICC_PROFILE, available, makeClips, makeUsersMedia, ensureMedia, environment };
