'use strict';
// What this process holds (Linux /proc): resident memory, threads, open
// file descriptors.
const fs = require('node:fs');

const MIB = 1024 * 1024;

function residentBytes() {
  const status = fs.readFileSync('/proc/self/status', 'utf8');
  const match = /^VmRSS:\s+(\d+) kB/m.exec(status);
  return Number(match[1]) * 1024;
}

// The resident set split the kernel's way: anonymous memory (the C heap,
// V8's heap, thread stacks) apart from file pages (the code and data of
// the loaded libraries) and shared memory.
function residentParts() {
  const status = fs.readFileSync('/proc/self/status', 'utf8');
  const kib = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(status)[1]) * 1024;
  return { rss: kib('VmRSS'), anon: kib('RssAnon'), file: kib('RssFile'), shmem: kib('RssShmem') };
}

function threadCount() {
  return fs.readdirSync('/proc/self/task').length;
}

// readdirSync opens the directory for the listing and closes it again; the
// descriptor it used for that is in its own listing, so count one less.
function fdCount() {
  return fs.readdirSync('/proc/self/fd').length - 1;
}

// `windows` counts what is left below the host windows; `heap` is what
// V8's own heap holds alive and `heapCommitted` what it has taken from the
// system for it: parts of the resident memory that are not the C heap.
function v8Heap() {
  const { heapUsed, heapTotal } = process.memoryUsage();
  return { heap: heapUsed, heapCommitted: heapTotal };
}

function snapshot(windowCount) {
  return { rss: residentBytes(), ...v8Heap(), threads: threadCount(), fds: fdCount(), windows: windowCount() };
}

module.exports = { MIB, residentBytes, residentParts, threadCount, fdCount, snapshot };
