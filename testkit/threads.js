'use strict';
// The threads of this process by name (Linux): libmpv names its own
// "mpv/...", one core thread for every live handle.
const fs = require('node:fs');

function threadNames() {
  const names = [];
  for (const id of fs.readdirSync('/proc/self/task')) {
    try {
      names.push(fs.readFileSync(`/proc/self/task/${id}/comm`, 'utf8').trim());
    } catch {
      // The thread ended while we looked.
    }
  }
  return names;
}

const mpvCoreThreads = () => threadNames().filter((name) => name === 'mpv/mpv core').length;

module.exports = { threadNames, mpvCoreThreads };
