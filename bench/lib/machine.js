'use strict';
// The machine a run was made on, for the results.
const { execFileSync } = require('node:child_process');
const os = require('node:os');

function libmpvVersion() {
  try {
    return execFileSync('dpkg-query', ['-W', '-f=${Version}', 'libmpv2'], { encoding: 'utf8' }).trim();
  } catch {
    return 'unknown';
  }
}

function mpvCliVersion() {
  try {
    // "mpv 0.35.1 Copyright ...": the name and the version.
    return execFileSync('mpv', ['--version'], { encoding: 'utf8' }).split('\n')[0].trim().split(/\s+/).slice(0, 2).join(' ');
  } catch {
    return null;
  }
}

function memoryGiB() {
  return Math.round((os.totalmem() / 1024 ** 3) * 10) / 10;
}

// The load average (1, 5, 15 min) to one decimal, read at the start and
// end of a phase to show what else the machine was doing.
function loadAverage() {
  return os.loadavg().map((value) => Math.round(value * 10) / 10);
}

function describeMachine() {
  const cpu = os.cpus()[0]?.model?.trim() ?? 'unknown';
  let glibc = 'unknown';
  try {
    glibc = execFileSync('ldd', ['--version'], { encoding: 'utf8' }).split('\n')[0].replace(/^ldd\s*/, '');
  } catch {
    // not glibc
  }
  return {
    cpu,
    cores: os.availableParallelism ? os.availableParallelism() : os.cpus().length,
    memoryGiB: memoryGiB(),
    node: process.version,
    libmpv: libmpvVersion(),
    mpvCli: mpvCliVersion(),
    kernel: os.release(),
    glibc,
  };
}

module.exports = { describeMachine, mpvCliVersion, loadAverage };
