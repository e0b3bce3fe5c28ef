'use strict';
// Players made, played, stopped and collected one after another in one
// process, the way an app that makes a player per file or per view uses
// them: the body
// of the churn cases of test/x11/ and test/win32-real/, each run in a
// process of its own.
//
// A watchdog on a worker thread watches the JavaScript thread turn. When it
// has not turned for HANG_MS, the watchdog prints which player and which
// step held it, as the case's report, and ends the process: a hang fails
// at once and says where, instead of running into the test's time limit.
const { Worker } = require('node:worker_threads');
const { waitFor } = require('../../testkit/playback');
const { collectUntil } = require('../../testkit/gc');

const STEPS = ['make', 'play', 'stop', 'drop', 'collect', 'settle'];
// How often the JavaScript thread marks that it turns.
const BEAT_MS = 50;
// A JavaScript thread held this long is hung: Windows calls a window that
// has taken no message for 5 s "not responding", and three times that is
// no slow moment of a busy machine.
const HANG_MS = 15_000;
// How long the counts may take to come back once the last player has gone:
// threads that end on their own after the last handle, a thread pool's
// idle workers among them.
const SETTLE_MS = 10_000;

// The shared record: [0] when the JavaScript thread last turned (ms since
// the epoch), [1] the player's number, [2] its step (STEPS).
function sharedMarks() {
  return new Float64Array(new SharedArrayBuffer(3 * Float64Array.BYTES_PER_ELEMENT));
}

const WATCHDOG = `
  const fs = require('node:fs');
  const { workerData: { marks, hangMs, steps } } = require('node:worker_threads');
  setInterval(() => {
    const heldMs = Date.now() - marks[0];
    if (heldMs < hangMs) return;
    const hung = { player: marks[1], step: steps[marks[2]], heldMs };
    fs.writeSync(1, JSON.stringify({ hung }) + '\\n');
    process.kill(process.pid, 'SIGKILL');
  }, 500);
`;

function startWatchdog(marks) {
  const worker = new Worker(WATCHDOG, { eval: true, workerData: { marks, hangMs: HANG_MS, steps: STEPS } });
  worker.unref();
  return worker;
}

// Runs the churn and resolves to its report:
//   players, seconds   as asked: how many, and how far each plays
//   longestHold        { ms, player, step }: the longest the JavaScript
//                      thread went without turning (a figure, not a verdict)
//   threads, windows   after each player's collection, in order
//   settled            { threads, windows } once the last has gone and the
//                      counts came back to the first player's, or at the
//                      end of SETTLE_MS
// `start(n)` makes, attaches and starts player n, and returns it;
// `stopped(player)` tells when a player sent `stop` has closed its video
// output; `collected()` when a dropped player's windows have gone;
// `threads()` and `windows()` count what the process holds.
//
// Each player is stopped before it is dropped, as the docs advise an app
// (docs/performance.md): under Wine, a player collected while it draws can
// have Wine's X11 driver end the process (docs/testing.md), which a few
// hundred collections on a busy machine would meet.
async function churn({ players, seconds, start, stopped, collected, threads, windows }) {
  const marks = sharedMarks();
  const longestHold = { ms: 0, player: -1, step: null };
  let last = Date.now();
  const beat = (player, step) => {
    const now = Date.now();
    if (now - last > longestHold.ms) Object.assign(longestHold, { ms: now - last, player, step: STEPS[step] });
    last = now;
    marks[0] = now;
  };
  const mark = (player, step) => {
    beat(marks[1], marks[2]);
    marks[1] = player;
    marks[2] = STEPS.indexOf(step);
  };
  mark(0, 'make');
  const beating = setInterval(() => beat(marks[1], marks[2]), BEAT_MS);
  startWatchdog(marks);

  // Only plain functions make and drop a player: a suspended async
  // function could keep it reachable.
  const slot = [];
  const make = (n) => { slot[0] = start(n); };
  const position = () => Number(slot[0].getProperty('time-pos'));
  const stop = () => slot[0].command('stop');
  const closed = () => stopped(slot[0]);
  const drop = () => { slot[0] = null; };

  const counts = { threads: [], windows: [] };
  for (let n = 0; n < players; n++) {
    mark(n, 'make');
    make(n);
    mark(n, 'play');
    await waitFor(() => position() > seconds, { what: `player ${n} to play ${seconds} s`, deadlineMs: 60_000 });
    mark(n, 'stop');
    stop();
    await waitFor(closed, { what: `player ${n} to close its video output`, deadlineMs: 60_000 });
    mark(n, 'drop');
    drop();
    mark(n, 'collect');
    if (!(await collectUntil(collected, 500))) throw new Error(`player ${n} was not collected`);
    counts.threads.push(threads());
    counts.windows.push(windows());
  }
  mark(players, 'settle');
  const flat = () => threads() <= counts.threads[0] && windows() <= counts.windows[0];
  await waitFor(flat, { what: 'the counts to settle', deadlineMs: SETTLE_MS }).catch(() => false);
  const settled = { threads: threads(), windows: windows() };
  mark(players, 'settle');
  clearInterval(beating);
  return { players, seconds, longestHold, ...counts, settled };
}

module.exports = { churn };
