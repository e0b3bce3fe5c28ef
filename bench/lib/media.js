'use strict';
const path = require('node:path');
const { makeMedia } = require('../../testkit/playback');
// The clips the benchmark plays, as makeMedia (testkit/playback.js) takes
// them: 20 s of libavfilter's testsrc2 in H.264 with an AAC tone.
function h264Clip(name, size = '1280x720', frequency = 440) {
  return {
    name,
    args: ['-f', 'lavfi', '-i', `testsrc2=s=${size}:r=30:d=20`, '-f', 'lavfi', '-i', `sine=f=${frequency}:d=20`,
      '-c:v', 'libx264', '-preset', 'veryfast', '-pix_fmt', 'yuv420p', '-c:a', 'aac', '-shortest'],
  };
}

// The clips, made with ffmpeg into a temporary folder, or already made in
// BENCH_MEDIA_DIR: a Windows node.exe cannot run ffmpeg, so bench/wine.js
// makes them on the Linux side first. { files (by clip, in order), dir, remove }.
function benchMedia(clips) {
  if (!process.env.BENCH_MEDIA_DIR) return makeMedia(clips);
  const dir = process.env.BENCH_MEDIA_DIR;
  return { dir, files: clips.map(({ name }) => path.join(dir, name)), remove() {} };
}

module.exports = { h264Clip, benchMedia };
