'use strict';
// The bindings recipe for mpv-side key bindings, in the form that the
// libmpv present takes: libmpv 0.36 and later keep an app's data under
// user-data, 0.35 has only shared-script-properties. A binding runs
// write(value), then WAKE, whose script-message every client gets, so that
// onEvent is called; the app reads the value back with read(player).
const { setTimeout: sleep } = require('node:timers/promises');

// 'mpv 0.35.1' (or 'mpv v0.40.0') to [0, 35, 1]; null for anything else.
function versionOf(text) {
  const match = /(\d+)\.(\d+)\.(\d+)/.exec(text ?? '');
  return match ? match.slice(1).map(Number) : null;
}

const atLeast = ([major, minor], [wantMajor, wantMinor]) => major > wantMajor || (major === wantMajor && minor >= wantMinor);

function recipeFor(version) {
  if (atLeast(version, [0, 36])) {
    return {
      form: 'user-data',
      write: (value) => `no-osd set user-data/app/input ${value}`,
      // user-data holds mpv nodes, which read back as text in JSON.
      read: (player) => {
        const json = player.getProperty('user-data/app/input');
        return json === null ? null : JSON.parse(json);
      },
    };
  }
  return {
    form: 'shared-script-properties',
    write: (value) => `no-osd change-list shared-script-properties set input=${value}`,
    read: (player) => /(?:^|,)input=([^,]*)/.exec(player.getProperty('shared-script-properties') ?? '')?.[1] ?? null,
  };
}

const WAKE = 'script-message app';

// Resolves once `calls` (an array that onEvent appends to) has not grown
// for a while: the onEvent calls that something caused have all come.
async function quiet(calls) {
  let count = -1;
  while (count !== calls.length) {
    count = calls.length;
    await sleep(200);
  }
}

module.exports = { versionOf, recipeFor, WAKE, quiet };
