'use strict';
// The self-check's report: what its player read, as plain JSON-ready
// fields, the problems those show in plain sentences (each naming its
// section of docs/troubleshooting.md), and the text a user pastes into a
// bug report.
const os = require('node:os');

const PAGE = 'docs/troubleshooting.md';
const seeDocs = (anchor) => `See ${PAGE}#${anchor} in the lumerack-mpv package.`;

// Past these the report names a problem.
const SLOW_FIRST_FRAME_MS = 1000;
// An idle player answers a read in a few µs (bench/RESULTS.md).
const SLOW_READ_US = 250;
// Of the frames the pattern shows while the check plays it.
const DROPPED_SHARE = 0.1;
// What libmpv names the pattern's video format (FFmpeg 5, FFmpeg 7).
const UNCOMPRESSED = ['rawvideo', 'wrapped_avframe'];

const round = (value, digits = 1) => (typeof value === 'number' && Number.isFinite(value) ? Number(value.toFixed(digits)) : null);
const count = (text) => (text === null || text === undefined ? null : Number(text));

function median(values) {
  if (values.length === 0) return null;
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function deviceNames(list) {
  try {
    const devices = JSON.parse(list ?? '[]');
    return Array.isArray(devices) ? devices.map((device) => String(device.name)) : [];
  } catch {
    return [];
  }
}

// Whether libmpv opened the device for the audio output alone. WASAPI is the
// output that has both ways; its log says which it opened (`wasapiMode`,
// self_check_run.js). Without the log, WASAPI is taken to be exclusive where
// audio-exclusive=yes or S/PDIF asked for it, which mpv as released never
// turns into shared. Of the other outputs libmpv tells nothing, and
// PulseAudio and PipeWire are shared by design.
function audioMode(ao, exclusiveAsked, spdifTaken, wasapiMode) {
  if (ao === null) return 'none';
  if (ao !== 'wasapi') return 'shared';
  return wasapiMode ?? (exclusiveAsked || spdifTaken ? 'exclusive' : 'shared');
}

function platformPart() {
  return { os: process.platform, arch: process.arch, release: os.release() };
}

function hostPart() {
  const { node, electron = null, chrome = null, napi = null } = process.versions;
  return { node, electron, chrome, napi };
}

function videoPart(readings, p) {
  return {
    attached: readings.attached === true,
    vo: p['current-vo'] ?? null,
    gpuApi: p['gpu-api'] ?? null,
    gpuContext: p['current-gpu-context'] ?? null,
    codec: p['video-format'] ?? null,
    hwdec: { asked: p.hwdec ?? null, current: p['hwdec-current'] ?? null },
    firstFrameMs: round(readings.firstFrameMs ?? null),
    droppedFrames: count(p['frame-drop-count']),
    decoderDroppedFrames: count(p['decoder-frame-drop-count']),
    width: count(p['video-params/w']),
    height: count(p['video-params/h']),
  };
}

function audioPart(p, wasapi = {}) {
  const ao = p['current-ao'] ?? null;
  const format = p['audio-out-params/format'] ?? null;
  const spdifTaken = typeof format === 'string' && format.startsWith('spdif');
  return {
    ao,
    device: p['audio-device'] ?? null,
    devices: deviceNames(p['audio-device-list']),
    mode: audioMode(ao, p['audio-exclusive'] === 'yes', spdifTaken, wasapi.mode ?? null),
    exclusiveAsked: p['audio-exclusive'] === 'yes',
    exclusiveRefused: ao === 'wasapi' && wasapi.exclusiveRefused === true,
    spdif: { asked: p['audio-spdif'] ?? null, taken: spdifTaken },
    codec: p['audio-codec-name'] ?? null,
    format,
  };
}

function callsPart(readings) {
  const reads = readings.readUs ?? [];
  return {
    attachMs: round(readings.attachMs ?? null, 2),
    getPropertyUs: round(median(reads), 2),
    reads: reads.length,
    longestMs: { open: round(readings.longestMs.open, 2), stop: round(readings.longestMs.stop, 2) },
  };
}

// The problems the report shows, in plain sentences.
function problemsOf(report, readings) {
  const { video, audio, calls } = report;
  const problems = [];
  if (readings.failed) return problems;
  if (!video.attached) {
    problems.push(`The player did not attach to the window (attach returned false): the handle names no window of this process's display, or libmpv did not start. ${seeDocs('the-self-check-shows-no-video')}`);
    return problems;
  }
  if (readings.loadStatus < 0) {
    problems.push(`libmpv refused to load the ${readings.settings.source} (status ${readings.loadStatus}). ${seeDocs('the-self-check-shows-no-video')}`);
  } else if (video.firstFrameMs === null) {
    problems.push(`No video frame was shown within ${Math.round(readings.firstFrameDeadlineMs / 1000)} s of loadfile (video output: ${video.vo ?? 'none'}). ${seeDocs('the-self-check-shows-no-video')}`);
  } else if (video.firstFrameMs > SLOW_FIRST_FRAME_MS) {
    problems.push(`The first frame took ${Math.round(video.firstFrameMs)} ms, more than a second. ${seeDocs('the-first-frame-takes-more-than-a-second')}`);
  }
  // The pattern is uncompressed (raw frames, or libavfilter's frames
  // passed as they are), which no hardware decoder takes: only a compressed
  // source tells whether decoding is done in hardware.
  const compressed = video.codec !== null && !UNCOMPRESSED.includes(video.codec);
  if (report.platform.os === 'win32' && compressed && video.firstFrameMs !== null && [null, '', 'no'].includes(video.hwdec.current)) {
    problems.push(`Video (${video.codec}) is decoded in software on Windows (hwdec asked ${video.hwdec.asked}, in use ${video.hwdec.current ?? 'none'}): large videos may stutter and the CPU works hard. ${seeDocs('software-decoding-on-windows')}`);
  }
  if (audio.ao === null) {
    const exclusive = report.platform.os === 'win32' && audio.exclusiveAsked;
    problems.push(`No audio output opened: nothing is heard${exclusive ? ' (audio-exclusive=yes: another app may hold the device, or the device refuses exclusive mode, and this libmpv does not fall back to shared mode)' : ''}. ${seeDocs('no-audio-output')}`);
  } else if (audio.ao === 'null') {
    problems.push(`Audio goes to libmpv's null output (ao=null): nothing is heard. ${seeDocs('no-audio-output')}`);
  }
  const dropped = (video.droppedFrames ?? 0) + (video.decoderDroppedFrames ?? 0);
  const shown = readings.settings.source === 'test pattern' ? readings.settings.seconds * readings.patternRate : null;
  if (shown !== null && dropped > Math.max(3, shown * DROPPED_SHARE)) {
    problems.push(`${dropped} frames were dropped in ${readings.settings.seconds} s of the pattern (${video.droppedFrames} by the video output, ${video.decoderDroppedFrames} by the decoder). ${seeDocs('frames-are-dropped')}`);
  }
  if (calls.getPropertyUs !== null && calls.getPropertyUs > SLOW_READ_US) {
    problems.push(`A getProperty call took ${calls.getPropertyUs} µs at the median while the pattern played, far slower than the few µs usual. ${seeDocs('calls-are-far-slower-than-usual')}`);
  }
  if (!readings.released) {
    problems.push(`libmpv had not given the audio device back a second after stop (current-ao: ${readings.afterStopAo ?? 'unknown'}). ${seeDocs('the-audio-device-is-not-given-back')}`);
  }
  return problems;
}

// The report, from what the player read, the libmpv file it came from and
// the package's version.
function buildReport(readings, { libmpvPath, version }) {
  const p = readings.properties ?? {};
  const report = {
    lumerackMpv: version,
    platform: platformPart(),
    host: hostPart(),
    libmpv: { path: libmpvPath, mpvVersion: p['mpv-version'] ?? null, ffmpegVersion: p['ffmpeg-version'] ?? null },
    video: videoPart(readings, p),
    audio: audioPart(p, readings.wasapi),
    calls: callsPart(readings),
    check: { ...readings.settings, rect: readings.rect, ms: round(readings.ms, 0), released: readings.released === true },
  };
  report.problems = problemsOf(report, readings);
  return report;
}

const orNone = (value) => (value === null || value === undefined || value === '' ? 'none' : String(value));

// The text a user pastes into a bug report.
function formatReport(report) {
  const { platform, host, libmpv, video, audio, calls, check, problems } = report;
  const hostName = host.electron ? `Electron ${host.electron} (Chromium ${host.chrome}, Node.js ${host.node})` : `Node.js ${host.node}`;
  const lines = [
    `lumerack-mpv self-check: lumerack-mpv ${report.lumerackMpv}, ${check.seconds} s of the ${check.source}`,
    `platform: ${platform.os} ${platform.arch} ${platform.release}; ${hostName}, Node-API ${orNone(host.napi)}`,
    `libmpv: ${orNone(libmpv.path)}; ${orNone(libmpv.mpvVersion)}; FFmpeg ${orNone(libmpv.ffmpegVersion)}`,
    `video: ${video.attached ? 'attached' : 'NOT attached'}; vo ${orNone(video.vo)}, gpu-api ${orNone(video.gpuApi)}, context ${orNone(video.gpuContext)}; ` +
      `codec ${orNone(video.codec)}, hwdec asked ${orNone(video.hwdec.asked)}, in use ${orNone(video.hwdec.current)}; first frame ${video.firstFrameMs === null ? 'none' : `${video.firstFrameMs} ms`}; ` +
      `dropped ${orNone(video.droppedFrames)} (decoder ${orNone(video.decoderDroppedFrames)}); ${video.width ?? '?'}x${video.height ?? '?'}`,
    `audio: ao ${orNone(audio.ao)}, device ${orNone(audio.device)} of ${audio.devices.length} listed, mode ${audio.mode}` +
      `${audio.exclusiveAsked ? ' (exclusive asked)' : ''}${audio.exclusiveRefused ? ' (exclusive refused)' : ''}; S/PDIF asked ${orNone(audio.spdif.asked)}, ${audio.spdif.taken ? 'taken' : 'not taken'}; codec ${orNone(audio.codec)}`,
    `calls: attach ${orNone(calls.attachMs)} ms; getProperty median ${orNone(calls.getPropertyUs)} µs over ${calls.reads}; ` +
      `longest ${orNone(calls.longestMs.open)} ms while opening, ${orNone(calls.longestMs.stop)} ms around stop`,
    `released: ${check.released ? 'audio device given back after stop' : 'NOT given back within a second'}; the check took ${orNone(check.ms)} ms`,
    problems.length === 0 ? 'problems: none found' : 'problems:',
    ...problems.map((problem) => `- ${problem}`),
  ];
  return `${lines.join('\n')}\n`;
}

module.exports = { buildReport, formatReport, UNCOMPRESSED };
