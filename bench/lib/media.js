'use strict';
// The clips the benchmark plays, as makeMedia (testkit/playback.js) takes
// them: 20 s of libavfilter's testsrc2 in H.264 with an AAC tone.
function h264Clip(name, size = '1280x720', frequency = 440) {
  return {
    name,
    args: ['-f', 'lavfi', '-i', `testsrc2=s=${size}:r=30:d=20`, '-f', 'lavfi', '-i', `sine=f=${frequency}:d=20`,
      '-c:v', 'libx264', '-preset', 'veryfast', '-pix_fmt', 'yuv420p', '-c:a', 'aac', '-shortest'],
  };
}

module.exports = { h264Clip };
