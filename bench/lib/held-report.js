'use strict';
// The held and first-frame phases' figures: their keys of the summary
// JSON, their rows of the goals table, and the table of the longest calls.
const round = (value, digits = 2) => (Number.isFinite(value) ? Number(value.toFixed(digits)) : null);
const yesNo = (met) => (met ? 'yes' : 'NO');
const ONE_FRAME_MS = 16;

// What the steps of held.js are, in the table and the summary.
const OPENING = ['open', 'switch', 'reopen', 'audio'];
const STOPPING = ['stop', 'stopAudio'];
const STEP_NAMES = {
  attach: 'attach, to the first onEvent',
  open: 'loadfile, a fresh player (its first file)',
  switch: 'loadfile of another video over the playing one',
  stop: 'stop while a video plays',
  reopen: 'loadfile after stop',
  audio: 'loadfile of an audio-only file over the playing video',
  stopAudio: 'stop while the audio-only file plays',
};
const CONFIG_NAMES = {
  addon: "the add-on's options, reads on onEvent and every 5 ms",
  forceWindow: 'the same with force-window=yes before attach',
  advised: "the README's advice: force-window=yes, reads on onEvent only, pause 100 ms before stop or loadfile",
  advisedFourThreads: 'the same with vd-lavc-threads=4',
};

const longest = (config, steps) => Math.max(...steps.map((name) => config[name].maxMs));

function summariseHeld(held, firstFrame) {
  const { addon, forceWindow, advised, advisedFourThreads } = held.steps;
  return {
    heldOpenMaxMs: round(longest(addon, OPENING), 1),
    heldOpenForceWindowMaxMs: round(longest(forceWindow, OPENING), 1),
    heldStopMaxMs: round(longest(addon, STOPPING), 1),
    heldStopForceWindowMaxMs: round(longest(forceWindow, STOPPING), 1),
    heldAdvisedOpenMaxMs: round(longest(advised, OPENING), 1),
    heldAdvisedStopMaxMs: round(longest(advised, STOPPING), 1),
    heldAdvisedLaterOpenMaxMs: round(longest(advised, OPENING.filter((name) => name !== 'open')), 1),
    heldAdvisedFourThreadsOpenMaxMs: round(longest(advisedFourThreads, OPENING), 1),
    heldAdvisedFourThreadsStopMaxMs: round(longest(advisedFourThreads, STOPPING), 1),
    firstFrameVsC: round(firstFrame.ratioOfMedians, 3),
  };
}

function heldGoalRows(s, firstFrame) {
  return [
    ['longest call while a file opens, switches or goes audio-only, ms: add-on options (heldOpenMaxMs)', s.heldOpenMaxMs, '', ''],
    ['  with force-window=yes before attach (heldOpenForceWindowMaxMs)', s.heldOpenForceWindowMaxMs, '', ''],
    ["  with the README's advice (heldAdvisedOpenMaxMs)", s.heldAdvisedOpenMaxMs, `<= ${ONE_FRAME_MS}`, yesNo(s.heldAdvisedOpenMaxMs <= ONE_FRAME_MS)],
    ["    the same, the player's later files (heldAdvisedLaterOpenMaxMs)", s.heldAdvisedLaterOpenMaxMs, `<= ${ONE_FRAME_MS}`, yesNo(s.heldAdvisedLaterOpenMaxMs <= ONE_FRAME_MS)],
    ['  the same with vd-lavc-threads=4 (heldAdvisedFourThreadsOpenMaxMs)', s.heldAdvisedFourThreadsOpenMaxMs, '', ''],
    ['longest call around stop, ms: add-on options (heldStopMaxMs)', s.heldStopMaxMs, '', ''],
    ['  with force-window=yes before attach (heldStopForceWindowMaxMs)', s.heldStopForceWindowMaxMs, '', ''],
    ["  with the README's advice (heldAdvisedStopMaxMs)", s.heldAdvisedStopMaxMs, `<= ${ONE_FRAME_MS}`, yesNo(s.heldAdvisedStopMaxMs <= ONE_FRAME_MS)],
    ['  the same with vd-lavc-threads=4 (heldAdvisedFourThreadsStopMaxMs)', s.heldAdvisedFourThreadsStopMaxMs, '', ''],
    [`time to first frame, later player, h264 file: add-on / libmpv from C (firstFrameVsC; ${firstFrame.addonMs.p50} / ${firstFrame.cMs.p50} ms)`, s.firstFrameVsC, '<= 1.05', yesNo(s.firstFrameVsC <= 1.05)],
  ];
}

// [step, then per configuration "p50 / max (call)"]
function heldRows(held) {
  const configs = Object.keys(CONFIG_NAMES).filter((name) => held.steps[name]);
  return Object.keys(STEP_NAMES).map((step) => [
    STEP_NAMES[step],
    ...configs.map((config) => {
      const entry = held.steps[config][step];
      return `${entry.p50Ms} / ${entry.maxMs} (${entry.longestCall ?? '—'})`;
    }),
  ]);
}

function heldHeader(held) {
  return ['step', ...Object.keys(CONFIG_NAMES).filter((name) => held.steps[name]).map((name) => CONFIG_NAMES[name])];
}

module.exports = { summariseHeld, heldGoalRows, heldRows, heldHeader };
