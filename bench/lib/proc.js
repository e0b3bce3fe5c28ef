'use strict';
// What any process holds and uses (Linux /proc), read the same way for this
// process, a child Node process and an mpv process: resident and
// proportional memory, threads, and CPU time.
const fs = require('node:fs');
const os = require('node:os');
const { setTimeout: sleep } = require('node:timers/promises');

// smaps_rollup's fields in bytes: Rss, Pss, Pss_Anon, Pss_File, Anonymous...
function memory(pid = 'self') {
  const figures = {};
  for (const match of fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').matchAll(/^(\w+):\s+(\d+) kB/gm)) {
    figures[match[1]] = Number(match[2]) * 1024;
  }
  return { rss: figures.Rss, pss: figures.Pss, anonymous: figures.Anonymous, pssAnon: figures.Pss_Anon, pssFile: figures.Pss_File };
}

function threads(pid = 'self') {
  return fs.readdirSync(`/proc/${pid}/task`).length;
}

// CPU time of every thread now alive, in ns (schedstat's first field is
// the time a thread has run, to the nanosecond; stat's utime + stime only
// count whole clock ticks). A thread that ends inside a window takes its
// time with it, so windows are taken while the players' threads are steady.
function cpuNs(pid = 'self') {
  let total = 0;
  for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
    try {
      total += Number(fs.readFileSync(`/proc/${pid}/task/${task}/schedstat`, 'utf8').split(' ')[0]);
    } catch {
      // the thread ended while we looked
    }
  }
  return total;
}

// Cores used by the processes `pids` over a window of `ms`, as a fraction
// of one core.
async function coresUsed(pids, ms) {
  const sum = () => pids.reduce((total, pid) => total + cpuNs(pid), 0);
  const startCpu = sum();
  const start = process.hrtime.bigint();
  await sleep(ms);
  const used = sum() - startCpu;
  return used / Number(process.hrtime.bigint() - start);
}

function loadAverage() {
  return os.loadavg().map((value) => Math.round(value * 10) / 10);
}

module.exports = { memory, threads, cpuNs, coresUsed, loadAverage };
