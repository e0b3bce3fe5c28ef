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

// The summary's keys of each configuration, from its steps.
const HELD_FIGURES = {
  addon: (steps) => ({ heldOpenMaxMs: longest(steps, OPENING), heldStopMaxMs: longest(steps, STOPPING) }),
  forceWindow: (steps) => ({ heldOpenForceWindowMaxMs: longest(steps, OPENING), heldStopForceWindowMaxMs: longest(steps, STOPPING) }),
  advised: (steps) => ({
    heldAdvisedOpenMaxMs: longest(steps, OPENING),
    heldAdvisedStopMaxMs: longest(steps, STOPPING),
    heldAdvisedLaterOpenMaxMs: longest(steps, OPENING.filter((name) => name !== 'open')),
  }),
  advisedFourThreads: (steps) => ({
    heldAdvisedFourThreadsOpenMaxMs: longest(steps, OPENING),
    heldAdvisedFourThreadsStopMaxMs: longest(steps, STOPPING),
  }),
};

// The figures of the configurations that ran (bench:win runs two of them).
function heldFigures(held) {
  const figures = Object.entries(HELD_FIGURES)
    .filter(([config]) => held.steps[config])
    .flatMap(([config, of]) => Object.entries(of(held.steps[config])));
  return Object.fromEntries(figures.map(([key, ms]) => [key, round(ms, 1)]));
}

function summariseHeld(held, firstFrame) {
  return { ...heldFigures(held), firstFrameVsC: round(firstFrame.ratioOfMedians, 3) };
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

module.exports = { summariseHeld, heldFigures, heldGoalRows, heldRows, heldHeader };
