'use strict';
// What a process holds and uses, read from Linux /proc: memory, threads,
// CPU time and file descriptors. `pid` is 'self' (this process, the default)
// or any other process's id, so a child Node process or an mpv program is
// read the same way as this one.
const fs = require('node:fs');
const { setTimeout: sleep } = require('node:timers/promises');

// The "Name:   123 kB" lines of a /proc file (status, smaps_rollup), in
// bytes by name.
function kibFigures(file) {
  const figures = {};
  for (const match of fs.readFileSync(file, 'utf8').matchAll(/^(\w+):\s+(\d+) kB/gm)) {
    figures[match[1]] = Number(match[2]) * 1024;
  }
  return figures;
}

// The resident set split the kernel's way: anonymous memory (the C heap,
// V8's heap, thread stacks) apart from file pages (the code and data of
// the loaded libraries) and shared memory. status is cheap to read: the
// kernel keeps these counts as pages come and go.
function residentParts(pid = 'self') {
  const status = kibFigures(`/proc/${pid}/status`);
  return { rss: status.VmRSS, anon: status.RssAnon, file: status.RssFile, shmem: status.RssShmem };
}

const residentBytes = (pid = 'self') => residentParts(pid).rss;

// Resident and proportional memory (a page shared by n processes counts
// 1/n to each): smaps_rollup walks every mapping, so it costs more than
// status but tells what processes share.
function memory(pid = 'self') {
  const rollup = kibFigures(`/proc/${pid}/smaps_rollup`);
  return { rss: rollup.Rss, pss: rollup.Pss, anonymous: rollup.Anonymous, pssAnon: rollup.Pss_Anon, pssFile: rollup.Pss_File };
}

function threadCount(pid = 'self') {
  return fs.readdirSync(`/proc/${pid}/task`).length;
}

// One file of every thread now alive, as `read` makes of it.
function everyThread(pid, file, read) {
  const values = [];
  for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
    try {
      values.push(read(fs.readFileSync(`/proc/${pid}/task/${task}/${file}`, 'utf8')));
    } catch {
      // The thread ended while we looked.
    }
  }
  return values;
}

function threadNames(pid = 'self') {
  return everyThread(pid, 'comm', (text) => text.trim());
}

// libmpv runs one core thread for every live handle (core_thread in
// player/client.c). mpv 0.35 names it "mpv/mpv core" (every thread of its
// own gets the "mpv/" prefix); mpv 0.40 drops the prefix and calls it
// "core". The match is whole: libmpv's other threads are "vo", "ao",
// "demux", "dec/video", "worker", "opener" and the like (with "mpv/" in
// front on 0.35), Mesa's are "llvmpipe-N", Node's "node", "libuv-worker"
// and V8's workers, none of them "core".
const MPV_CORE_THREAD = /^(?:mpv\/mpv core|core)$/;
const mpvCoreThreads = (pid = 'self') => threadNames(pid).filter((name) => MPV_CORE_THREAD.test(name)).length;

// CPU time of every thread now alive, in ns (schedstat's first field is
// the time a thread has run, to the nanosecond; stat's utime + stime only
// count whole clock ticks). A thread that ends inside a window takes its
// time with it, so windows are taken while the players' threads are steady.
function cpuNs(pid = 'self') {
  return everyThread(pid, 'schedstat', (text) => Number(text.split(' ')[0])).reduce((total, ns) => total + ns, 0);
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

// Of this process only: readdirSync opens the directory for the listing
// and closes it again; the descriptor it used for that is in its own
// listing, so count one less.
function fdCount() {
  return fs.readdirSync('/proc/self/fd').length - 1;
}

// What descriptor `fd` of this process is open on (a path, "pipe:[…]",
// "/dev/pts/3"), or null where it is closed.
function fdTarget(fd) {
  try {
    return fs.readlinkSync(`/proc/self/fd/${fd}`);
  } catch {
    return null;
  }
}

module.exports = {
  residentParts, residentBytes, memory,
  threadCount, threadNames, mpvCoreThreads, cpuNs, coresUsed,
  fdCount, fdTarget,
};
