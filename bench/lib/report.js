'use strict';
// Turns the phases' results into the figures: the summary JSON, the table
// printed at the end of a run, and bench/RESULTS.md.
const { summariseScale, scaleGoalRows, scaleRows, SCALE_HEADER, playersChart } = require('./scale-report');
const { summariseHeld, heldGoalRows, heldRows, heldHeader } = require('./held-report');

const round = (value, digits = 2) => (Number.isFinite(value) ? Number(value.toFixed(digits)) : null);
const us = (ns) => round(ns / 1000, 1);

function worst(values) {
  return Math.max(...values.filter((value) => Number.isFinite(value)));
}

// The figures the issue names, plus the ones that explain them.
function summarise({ calls, bridgeDouble, bridgeReal, held, firstFrame, scale, resources }) {
  const ops = calls.operations;
  const addonRuns = [resources.calls, resources.addonPlayers];
  const allAddonRuns = [...addonRuns, resources.addonPlayersArenaMax2, resources.addonPlayersOnDouble, resources.reusedPlayer];
  const slopeOf = (run) => round(run.memory.rss.slopeKiB);
  const plateauOf = (run) => round(run.memory.rss.toPlateauMiB, 1);
  const tight = bridgeDouble.bursts.tightIdleLoop;
  return {
    getPropertyVsC: round(ops.getProperty.vsC, 3),
    ipcVsGetProperty: round(ops.getProperty.ipcSequentialVsJs, 2),
    ipcPipelinedVsGetProperty: round(ops.getProperty.ipcPipelinedVsJs, 2),
    ipcVsCGetProperty: round(ops.getProperty.ipcSequentialVsC, 2),
    setPropertyVsC: round(ops.setProperty.vsC, 3),
    ipcVsSetProperty: round(ops.setProperty.ipcSequentialVsJs, 2),
    commandVsC: round(ops.command.vsC, 3),
    ipcVsCommand: round(ops.command.ipcSequentialVsJs, 2),
    wakeupP50Us: round(bridgeDouble.idle.p50Us, 1),
    wakeupP99Us: round(bridgeDouble.idle.p99Us, 1),
    wakeupBusyP50Us: round(bridgeDouble.busy.p50Us, 1),
    wakeupBusyP99Us: round(bridgeDouble.busy.p99Us, 1),
    commandToEventP50Us: round(bridgeReal.idle.p50Us, 1),
    commandToEventP99Us: round(bridgeReal.idle.p99Us, 1),
    commandToEventBusyP50Us: round(bridgeReal.busy.p50Us, 1),
    commandToEventBusyP99Us: round(bridgeReal.busy.p99Us, 1),
    burstEvents: tight.events,
    burstWakeups: tight.wakeups,
    burstOnEventCalls: tight.onEventCalls,
    burstPendingEvents: tight.pending,
    burstLongestTurnMs: round(tight.longestTurnMs, 1),
    pacedBurstOnEventCalls: bridgeDouble.bursts.pacedIdleLoop.onEventCalls,
    rssGrowthMiB: round(worst(addonRuns.map((run) => run.growth.rssMiB))),
    rssGrowthInUseMiB: round(worst(addonRuns.map((run) => run.growth.rssInUseMiB))),
    rssGrowthCallsMiB: round(resources.calls.growth.rssMiB),
    rssGrowthPlayersMiB: round(resources.addonPlayers.growth.rssMiB),
    rssGrowthPlayersArenaMax2MiB: round(resources.addonPlayersArenaMax2.growth.rssMiB),
    rssGrowthPlayersOnDoubleMiB: round(resources.addonPlayersOnDouble.growth.rssMiB),
    doubleUnfreedStrings: resources.addonPlayersOnDouble.unfreedStrings,
    libmpvAlonePlayersRssGrowthMiB: round(resources.libmpvPlayers.growth.rssMiB),
    libmpvAloneArenaMax2RssGrowthMiB: round(resources.libmpvPlayersArenaMax2.growth.rssMiB),
    realPlayerPlateauMiB: plateauOf(resources.addonPlayers),
    libmpvAlonePlateauMiB: plateauOf(resources.libmpvPlayers),
    realPlayerSlopeKiB: slopeOf(resources.addonPlayers),
    libmpvAloneSlopeKiB: slopeOf(resources.libmpvPlayers),
    doublePlayerSlopeKiB: slopeOf(resources.addonPlayersOnDouble),
    arenaMax2PlayerSlopeKiB: slopeOf(resources.addonPlayersArenaMax2),
    arenaMax2LibmpvAloneSlopeKiB: slopeOf(resources.libmpvPlayersArenaMax2),
    reusedPlayerSlopeKiB: slopeOf(resources.reusedPlayer),
    arenaMax2PlayersRssMiB: round(resources.addonPlayersArenaMax2.after.rss / 2 ** 20, 1),
    defaultArenasPlayersRssMiB: round(resources.addonPlayers.after.rss / 2 ** 20, 1),
    leakedThreads: worst(allAddonRuns.map((run) => run.growth.threads)),
    leakedFds: worst(allAddonRuns.map((run) => run.growth.fds)),
    leakedWindows: worst(allAddonRuns.map((run) => run.growth.windows)),
    ...summariseScale(scale),
    ...summariseHeld(held, firstFrame),
  };
}

const yesNo = (met) => (met ? 'yes' : 'NO');

// [figure, measured, goal, met] rows.
function goalRows(summary, results) {
  const s = summary;
  return [
    ...scaleGoalRows(s, results.scale),
    ...heldGoalRows(s, results.firstFrame),
    ['getProperty: JS / C loop (getPropertyVsC)', s.getPropertyVsC, '<= 1.15', yesNo(s.getPropertyVsC <= 1.15)],
    ['getProperty: sequential IPC / JS (ipcVsGetProperty)', s.ipcVsGetProperty, '>= 15', yesNo(s.ipcVsGetProperty >= 15)],
    ['getProperty: sequential IPC / C loop (the bound of the above)', s.ipcVsCGetProperty, '', ''],
    ['getProperty: pipelined IPC / JS', s.ipcPipelinedVsGetProperty, '', ''],
    ['setProperty: JS / C loop (setPropertyVsC)', s.setPropertyVsC, '', ''],
    ['setProperty: sequential IPC / JS', s.ipcVsSetProperty, '', ''],
    ['command: JS / C loop (commandVsC)', s.commandVsC, '', ''],
    ['command: sequential IPC / JS', s.ipcVsCommand, '', ''],
    ['wake-up to onEvent, double, idle loop: p50 / p99 µs (wakeupP50Us, wakeupP99Us)', `${s.wakeupP50Us} / ${s.wakeupP99Us}`, '', ''],
    ['wake-up to onEvent, double, busy loop (1 ms slices): p50 / p99 µs', `${s.wakeupBusyP50Us} / ${s.wakeupBusyP99Us}`, '', ''],
    ['command() to onEvent, real libmpv, idle loop: p50 / p99 µs', `${s.commandToEventP50Us} / ${s.commandToEventP99Us}`, '', ''],
    ['command() to onEvent, real libmpv, busy loop: p50 / p99 µs', `${s.commandToEventBusyP50Us} / ${s.commandToEventBusyP99Us}`, '', ''],
    [`burst of ${s.burstEvents} events from 8 threads: onEvent calls (burstOnEventCalls) / wake-ups`, `${s.burstOnEventCalls} / ${s.burstWakeups}`, '<= wake-ups', yesNo(s.burstOnEventCalls <= s.burstWakeups)],
    ['burst: events left behind', s.burstPendingEvents, '0', yesNo(s.burstPendingEvents === 0)],
    ['burst: longest time the loop did not turn, ms', s.burstLongestTurnMs, '', ''],
    ['RSS growth, worst add-on run (rssGrowthMiB)', s.rssGrowthMiB, '< 2', yesNo(s.rssGrowthMiB < 2)],
    ['  after the getProperty and command calls', s.rssGrowthCallsMiB, '< 2', yesNo(s.rssGrowthCallsMiB < 2)],
    ['  after the players', s.rssGrowthPlayersMiB, '< 2', yesNo(s.rssGrowthPlayersMiB < 2)],
    ['  the same, still in use after malloc_trim (worst run)', s.rssGrowthInUseMiB, '', ''],
    ['  the players with MALLOC_ARENA_MAX=2 (two C heap arenas)', s.rssGrowthPlayersArenaMax2MiB, '< 2', yesNo(s.rssGrowthPlayersArenaMax2MiB < 2)],
    ['  the players on the libmpv double (the add-on alone)', s.rssGrowthPlayersOnDoubleMiB, '< 2', yesNo(s.rssGrowthPlayersOnDoubleMiB < 2)],
    ['  as many players of libmpv alone, no add-on', s.libmpvAlonePlayersRssGrowthMiB, '', ''],
    ['  as many players of libmpv alone, MALLOC_ARENA_MAX=2', s.libmpvAloneArenaMax2RssGrowthMiB, '', ''],
    ['RSS growth to the plateau (the first 30 % of the players), MiB: add-on / libmpv alone', `${s.realPlayerPlateauMiB} / ${s.libmpvAlonePlateauMiB}`, '', ''],
    ['RSS slope after the plateau, KiB a player: add-on (realPlayerSlopeKiB)', s.realPlayerSlopeKiB, '', ''],
    ['  libmpv alone, as many players (libmpvAloneSlopeKiB)', s.libmpvAloneSlopeKiB, '', ''],
    ['  the add-on on the double: its own share', s.doublePlayerSlopeKiB, '', ''],
    ['  MALLOC_ARENA_MAX=2: add-on / libmpv alone', `${s.arenaMax2PlayerSlopeKiB} / ${s.arenaMax2LibmpvAloneSlopeKiB}`, '', ''],
    ['  one player reused with loadfile, KiB a file', s.reusedPlayerSlopeKiB, '', ''],
    ['resident set after the players, MiB: default arenas / MALLOC_ARENA_MAX=2', `${s.defaultArenasPlayersRssMiB} / ${s.arenaMax2PlayersRssMiB}`, '', ''],
    ['threads left over (leakedThreads)', s.leakedThreads, '0', yesNo(s.leakedThreads <= 0)],
    ['file descriptors left over (leakedFds)', s.leakedFds, '0', yesNo(s.leakedFds <= 0)],
    ['X windows left over', s.leakedWindows, '0', yesNo(s.leakedWindows <= 0)],
  ];
}

// Median µs a call, every way, for each operation.
function timeRows(calls) {
  const ways = ['js', 'c', 'cWithAddonGap', 'ipcSequential', 'ipcPipelined'];
  return Object.entries(calls.operations).map(([name, op]) => [
    name,
    ...ways.map((way) => us(op.ns[way])),
    `${round(op.vsCSpread[0])}–${round(op.vsCSpread[1])}`,
    round(op.vsCQuiet, 3),
    round(op.cWithAddonGapVsC, 3),
    us(calls.addonEntryNs[name] ?? NaN),
  ]);
}
const TIME_HEADER = ['operation', 'JS µs', 'C µs', 'C + add-on gap µs', 'IPC seq µs', 'IPC pipelined µs', 'JS/C p10–p90', 'JS/C fastest quarter', '(C+gap)/C', 'add-on own µs'];

// The players runs of the memory phase, by the name the tables give them.
const playerRuns = (resources) => [
  ['add-on players', resources.addonPlayers],
  ['libmpv-alone players', resources.libmpvPlayers],
  ['add-on players, MALLOC_ARENA_MAX=2', resources.addonPlayersArenaMax2],
  ['libmpv-alone players, MALLOC_ARENA_MAX=2', resources.libmpvPlayersArenaMax2],
  ['add-on players on the libmpv double', resources.addonPlayersOnDouble],
  ['one add-on player, a file after another', resources.reusedPlayer],
];

function resourceRows(resources) {
  const runs = [['getProperty + command calls, each', resources.calls], ...playerRuns(resources)];
  return runs.map(([name, run]) => [
    name,
    run.players ?? run.calls,
    round(run.seconds, 1),
    round(run.growth.rssMiB),
    round((run.growth.rssMiB * 1024) / (run.players ?? run.calls), 3),
    round(run.growth.rssInUseMiB),
    `${round(run.growth.v8HeapMiB)} / ${round(run.growth.v8HeapCommittedMiB)}`,
    `${run.before.threads}→${run.after.threads}`,
    `${run.before.fds}→${run.after.fds}`,
    `${run.before.windows}→${run.after.windows}`,
  ]);
}
const RESOURCE_HEADER = ['run', 'count', 's', 'RSS growth MiB', 'KiB each', 'in use after trim MiB', 'V8 heap used / committed MiB', 'threads', 'fds', 'X windows'];

// The players runs' resident set: to the plateau, the slope after it, and
// the end; anonymous memory and file pages apart.
function plateauRows(resources) {
  return playerRuns(resources).map(([name, run]) => {
    const m = run.memory;
    const part = (key) => `${round(m[key].toPlateauMiB, 1)} / ${round(m[key].slopeKiB)} / ${round(m[key].endMiB, 1)}`;
    return [name, `${m.from}–${m.to}`, part('rss'), part('anon'), part('file'), `${Math.round(m.startMiB)}: ${m.checkpointsMiB.join(' ')}`];
  });
}
const PLATEAU_HEADER = ['run', 'slope over', 'RSS: to plateau MiB / slope KiB each / end MiB', 'RssAnon: the same', 'RssFile: the same', 'RSS at the start: every tenth of the run, MiB'];

function textTable(header, rows) {
  const cells = [header, ...rows].map((row) => row.map((cell) => String(cell ?? '')));
  const widths = header.map((_, i) => Math.max(...cells.map((row) => row[i].length)));
  const line = (row) => row.map((cell, i) => cell.padEnd(widths[i])).join('  ').trimEnd();
  return [line(cells[0]), widths.map((w) => '-'.repeat(w)).join('  '), ...cells.slice(1).map(line)].join('\n');
}

function markdownTable(header, rows) {
  const line = (row) => `| ${row.map((cell) => String(cell ?? '').replace(/\|/g, '\\|')).join(' | ')} |`;
  return [line(header), line(header.map(() => '---')), ...rows.map(line)].join('\n');
}

function printTables(summary, results) {
  return [
    textTable(['figure', 'measured', 'goal', 'met'], goalRows(summary, results)),
    '',
    textTable(SCALE_HEADER, scaleRows(results.scale)),
    '',
    textTable(heldHeader(results.held), heldRows(results.held)),
    '',
    textTable(TIME_HEADER, timeRows(results.calls)),
    '',
    textTable(RESOURCE_HEADER, resourceRows(results.resources)),
    '',
    textTable(PLATEAU_HEADER, plateauRows(results.resources)),
  ].join('\n');
}

module.exports = {
  summarise, goalRows, timeRows, TIME_HEADER, resourceRows, RESOURCE_HEADER, plateauRows, PLATEAU_HEADER,
  scaleRows, SCALE_HEADER, playersChart, heldRows, heldHeader, printTables, markdownTable,
};
