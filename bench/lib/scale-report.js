'use strict';
// The scale phase's figures: its keys of the summary JSON, its rows of the
// goals table, and the side-by-side table of the add-on and the mpv program.
const { median } = require('./stats');
const { lineCharts } = require('./svg-chart');

const round = (value, digits = 2) => (Number.isFinite(value) ? Number(value.toFixed(digits)) : null);
const ratio = (numerator, denominator) => round(numerator / denominator);
const yesNo = (met) => (met ? 'yes' : 'NO');

function most(scale) {
  return String(Math.max(...Object.keys(scale.many.byCount).map(Number)));
}

function summariseScale(scale) {
  const top = scale.many.byCount[most(scale)];
  const allCpuRatios = Object.values(scale.many.byCount).flatMap((entry) => entry.cpuRatios);
  return {
    ttffVsSubprocess: ratio(scale.first.file.programTtffMs, scale.first.file.addonTtffMs),
    ttffLaterVsSubprocess: ratio(scale.later.file.programTtffMs, scale.later.file.addonTtffMs),
    rssPerPlayer16VsSubprocess: ratio(top.programRssMiB, top.addonRssAddedMiB),
    cpuPerPlayerVsSubprocess: round(median(allCpuRatios), 3),
    notifyP50VsSubprocess: ratio(scale.pause.programP50Us, scale.pause.addonP50Us),
    startBlockMs: round(scale.later.file.addonStartBlockMs, 1),
    teardownBlockMs: round(scale.teardown.addonBlockMs, 1),
    teardownAfterReleaseBlockMs: round(scale.teardown.addonAfterReleaseBlockMs, 1),
    sixteenTeardownVsSubprocess: ratio(top.programTeardownMs, top.addonTeardownMs),
  };
}

function scaleGoalRows(s, scale) {
  const n = most(scale);
  return [
    ['time to first frame, first player in a process, h264 file: mpv program / add-on (ttffVsSubprocess)', s.ttffVsSubprocess, '>= 1.5', yesNo(s.ttffVsSubprocess >= 1.5)],
    ['  the same, a later player (ttffLaterVsSubprocess)', s.ttffLaterVsSubprocess, '>= 2', yesNo(s.ttffLaterVsSubprocess >= 2)],
    [`RSS per player at ${n} players: mpv program / add-on (rssPerPlayer16VsSubprocess)`, s.rssPerPlayer16VsSubprocess, '>= 1.5', yesNo(s.rssPerPlayer16VsSubprocess >= 1.5)],
    ['CPU per playing player: add-on / mpv program (cpuPerPlayerVsSubprocess)', s.cpuPerPlayerVsSubprocess, '<= 1.05', yesNo(s.cpuPerPlayerVsSubprocess <= 1.05)],
    ['set pause to notification, p50: IPC reply / add-on (notifyP50VsSubprocess)', s.notifyP50VsSubprocess, '', ''],
    ['JS thread held by new + attach + loadfile, later player, ms (startBlockMs)', s.startBlockMs, '', ''],
    ['JS thread held by collecting a dropped playing player, ms (teardownBlockMs)', s.teardownBlockMs, '', ''],
    ["  the same after command('stop') and its outputs gone, ms (teardownAfterReleaseBlockMs)", s.teardownAfterReleaseBlockMs, '<= 5', yesNo(s.teardownAfterReleaseBlockMs <= 5)],
    [`teardown of ${n} players at once: mpv program / add-on (sixteenTeardownVsSubprocess)`, s.sixteenTeardownVsSubprocess, '', ''],
  ];
}

const f1 = (value) => round(value, 1);
const f3 = (value) => round(value, 3);
const joined = (values) => values.map((value) => (value === null || value === undefined ? '—' : value)).join(' / ');

// [figure, add-on, mpv program over IPC, mpv program / add-on]
function scaleRows(scale) {
  const { first, later, teardown, pause, reads } = scale;
  const counts = Object.keys(scale.many.byCount);
  const byCount = (read) => counts.map((count) => read(scale.many.byCount[count]));
  const top = scale.many.byCount[most(scale)];
  const arena = scale.many.arenaMax2;
  const sideBySide = (name, addonMs, programMs) => [name, f1(addonMs), f1(programMs), ratio(programMs, addonMs)];
  return [
    sideBySide('time to first frame, ms: first player in a process, h264 720p file', first.file.addonTtffMs, first.file.programTtffMs),
    sideBySide('  the same, av://lavfi:testsrc2', first.lavfi.addonTtffMs, first.lavfi.programTtffMs),
    ["  before it, loading the add-on (require: libmpv and its libraries, with the bench's helpers), not counted above", f1(first.file.addonLoadMs), '', ''],
    sideBySide('  a later player, h264 file', later.file.addonTtffMs, later.file.programTtffMs),
    sideBySide('  a later player, av://lavfi:testsrc2', later.lavfi.addonTtffMs, later.lavfi.programTtffMs),
    ['  of which the program took to answer on its IPC socket (spawned idle, before loadfile): first / later', '', joined([f1(first.file.programConnectedMs), f1(later.file.programConnectedMs)]), ''],
    sideBySide('  the same player, after stop, loadfile of the other source (to lavfi)', later.file.addonSwitchMs, later.file.programSwitchMs),
    sideBySide('  the same, to the h264 file', later.lavfi.addonSwitchMs, later.lavfi.programSwitchMs),
    [`RSS per player, MiB, ${counts.join(' / ')} players (add-on: what they add to the process)`, joined(byCount((e) => f1(e.addonRssAddedMiB))), joined(byCount((e) => f1(e.programRssMiB))), joined(byCount((e) => ratio(e.programRssMiB, e.addonRssAddedMiB)))],
    ['  the add-on counting the whole Node process', joined(byCount((e) => f1(e.addonRssMiB))), '', joined(byCount((e) => ratio(e.programRssMiB, e.addonRssMiB)))],
    ['PSS per player, MiB (shared pages split among the processes that map them)', joined(byCount((e) => f1(e.addonPssAddedMiB))), joined(byCount((e) => f1(e.programPssMiB))), joined(byCount((e) => ratio(e.programPssMiB, e.addonPssAddedMiB)))],
    ['anonymous memory per player, MiB', joined(byCount((e) => f1(e.addonAnonymousAddedMiB))), joined(byCount((e) => f1(e.programAnonymousMiB))), joined(byCount((e) => ratio(e.programAnonymousMiB, e.addonAnonymousAddedMiB)))],
    ['threads per player', joined(byCount((e) => f1(e.addonThreadsAdded))), joined(byCount((e) => f1(e.programThreads))), ''],
    ['CPU per playing player, cores (h264 file)', joined(byCount((e) => f3(e.addonCores))), joined(byCount((e) => f3(e.programCores))), joined(byCount((e) => ratio(e.programCores, e.addonCores)))],
    ['set pause to onEvent / to the IPC reply line: p50 / p99, µs', joined([f1(pause.addonP50Us), f1(pause.addonP99Us)]), joined([f1(pause.programP50Us), f1(pause.programP99Us)]), joined([ratio(pause.programP50Us, pause.addonP50Us), ratio(pause.programP99Us, pause.addonP99Us)])],
    [`${reads.properties} property reads ${reads.hz} times a second, paused: % of a core (idle: nothing read)`, `${f1(reads.addonCorePercent)} (idle ${f1(reads.addonIdleCorePercent)})`, `${f1(reads.programCorePercent)} (idle ${f1(reads.programIdleCorePercent)})`, ratio(reads.programCorePercent, reads.addonCorePercent)],
    ['JS thread held by new + attach + loadfile, ms: first player / later player', joined([f1(first.file.addonStartBlockMs), f1(later.file.addonStartBlockMs)]), '', ''],
    [`  ${most(scale)} players made in one go`, f1(top.addonStartBlockMs), '', ''],
    ['JS thread held tearing one playing player down, ms (add-on: collecting it; program: sending quit)', f1(teardown.addonBlockMs), f3(teardown.programQuitBlockMs), ratio(teardown.programQuitBlockMs, teardown.addonBlockMs)],
    ["  the same after command('stop') and its outputs gone (the wait for that, not on the JS thread)", `${f1(teardown.addonAfterReleaseBlockMs)} (wait ${f1(teardown.addonReleaseWaitMs)})`, '', ''],
    ['  program: quit to process exited, ms', '', f1(teardown.programQuitExitMs), ''],
    [`${most(scale)} players at once: last first frame, ms`, f1(top.addonLastFirstFrameMs), f1(top.programLastFirstFrameMs), ratio(top.programLastFirstFrameMs, top.addonLastFirstFrameMs)],
    [`${most(scale)} players at once: teardown of all, dropped / quit, ms`, f1(top.addonTeardownMs), f1(top.programTeardownMs), ratio(top.programTeardownMs, top.addonTeardownMs)],
    ["  the same after command('stop') on each (one round)", f1(top.addonReleasedTeardownMs), f1(top.programReleasedTeardownMs), ratio(top.programReleasedTeardownMs, top.addonReleasedTeardownMs)],
    [`${arena.count} add-on players with MALLOC_ARENA_MAX=2: RSS / PSS per player MiB, CPU per player`, `${f1(arena.addonRssAddedMiB)} / ${f1(arena.addonPssAddedMiB)}, ${f3(arena.addonCores)}`, '', ''],
    ['fresh add-on processes that crashed and were run again', scale.crashes.length === 0 ? 0 : scale.crashes.map((c) => `${c.what}: ${c.signal}`).join('; '), '', ''],
  ];
}
const SCALE_HEADER = ['figure', 'add-on', 'mpv program over IPC', 'program / add-on'];

// Memory and CPU per player against the number of players at once, the
// add-on's players (what they add to the Node process) against as many
// mpv programs: the shape the table's "1 / 4 / 16" columns only hint at.
function playersChart(scale) {
  const counts = Object.keys(scale.many.byCount).map(Number).sort((a, b) => a - b);
  const series = (read) => [
    { name: "add-on's players, in one Node process", points: counts.map((n) => [n, f1(read(scale.many.byCount[n], 'addon'))]) },
    { name: 'mpv programs over IPC, one process each', points: counts.map((n) => [n, f1(read(scale.many.byCount[n], 'program'))]) },
  ];
  const cpu = (e, who) => (who === 'addon' ? e.addonCores : e.programCores) * 100;
  return lineCharts([
    { title: 'resident memory per player', unit: 'MiB', series: series((e, who) => (who === 'addon' ? e.addonRssAddedMiB : e.programRssMiB)) },
    { title: 'proportional memory (PSS) per player', unit: 'MiB', series: series((e, who) => (who === 'addon' ? e.addonPssAddedMiB : e.programPssMiB)) },
    { title: 'CPU per playing player', unit: '% of a core', series: series(cpu) },
  ], { caption: `Medians of ${scale.counts.manyRounds} rounds; an h264 720p file played into a ${scale.host.width} × ${scale.host.height} window each; written by npm run bench.` });
}

module.exports = { summariseScale, scaleGoalRows, scaleRows, SCALE_HEADER, playersChart };
