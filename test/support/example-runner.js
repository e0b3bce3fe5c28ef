'use strict';
// Runs one example from the documentation, or a script that drives one, the
// way an app runs it, and fails on an error:
//
//   NODE_PATH=test/support/examples-path \
//     node --force-node-api-uncaught-exceptions-policy=true example-runner.js SCRIPT
//
// (test/x11/doc-examples.test.js does that.) In SCRIPT,
// `require('lumerack-mpv')` is the build under test, and two globals stand
// for what an app has at hand:
// `handle`, the native handle of a host window on the test display (a
// Buffer, as Electron's getNativeWindowHandle() gives it), and `MpvPlayer`,
// for a block that goes on from one that required it.
//
// The uncaught-exceptions policy makes an onEvent that throws end the
// process, instead of a warning. Once SCRIPT has run (and the promise it
// exports, if any, has settled), the runner waits until every player it
// made has shown that it works: an attached player has called onEvent, a
// player that loaded a file has had it open. An attach that returns false
// fails the run: every example here means its attach to work. So does an
// attach without force-window=yes set before it, unless SCRIPT says in a
// comment why it needs none (a comment that names force-window): on
// Windows, libmpv's video output closing under a read has hung the app
// (docs/responsiveness.md), and apps copy the examples as they stand.
const fs = require('node:fs');
const path = require('node:path');
const addon = require('../../testkit/addon');
const hostWindow = require('../../testkit/host-window');
const { waitFor } = require('../../testkit/playback');

const players = [];

// The package's MpvPlayer, watched. Xvfb has only software OpenGL, which
// libmpv uses only when allowed to (gpu-sw), and a test machine has no sound
// card: so an attached player gets gpu-sw=yes and ao=null, as the test kit's
// players do, and the example's own options stay as they are.
class MpvPlayer extends addon.load().MpvPlayer {
  #record;

  constructor(options) {
    const record = { attached: null, forceWindowFirst: false, loaded: false, events: 0, opened: false, player: null };
    const onEvent = options?.onEvent;
    const watched = function () {
      record.events++;
      // The example's handler first, with `this` undefined as the add-on calls it.
      Reflect.apply(onEvent, undefined, []);
      if (record.loaded && !record.opened) record.opened = record.player.getProperty('time-pos') !== null;
    };
    super(typeof onEvent === 'function' ? { onEvent: watched } : options);
    record.player = this;
    this.#record = record;
    players.push(record);
  }

  setProperty(name, value) {
    if (this.#record.attached === null && String(name) === 'force-window') this.#record.forceWindowFirst = String(value) === 'yes';
    return super.setProperty(name, value);
  }

  attach(...args) {
    const attached = super.attach(...args);
    this.#record.attached = attached;
    if (attached) {
      super.setProperty('gpu-sw', 'yes');
      super.setProperty('ao', 'null');
    }
    return attached;
  }

  command(...words) {
    if (String(words[0]) === 'loadfile') this.#record.loaded = true;
    return super.command(...words);
  }
}

// A line comment or block comment of the script that names force-window:
// the script's word on why its players need none.
const explainsForceWindow = (source) => /\/\/[^\n]*force-window|\/\*[\s\S]*?force-window[\s\S]*?\*\//.test(source);

async function settle(source) {
  for (const [index, record] of players.entries()) {
    const which = `player ${index + 1}`;
    if (record.attached === false) throw new Error(`${which}: attach returned false`);
    if (record.attached && !record.forceWindowFirst && !explainsForceWindow(source)) {
      throw new Error(`${which}: attached without force-window=yes set before attach, and no comment says why it needs none`);
    }
    if (record.attached) await waitFor(() => record.events > 0, { what: `${which}'s first onEvent call` });
    if (record.loaded) await waitFor(() => record.opened, { what: `the file ${which} loaded to open` });
  }
}

async function main(script) {
  globalThis.MpvPlayer = MpvPlayer;
  globalThis.handle = hostWindow.handle(hostWindow.create(640, 360), 4);
  const exported = require(path.resolve(script));
  if (typeof exported?.then === 'function') await exported;
  await settle(fs.readFileSync(script, 'utf8'));
  process.exit(0);
}

module.exports = { packageUnderTest: { MpvPlayer }, players };

if (require.main === module) {
  main(process.argv[2]).catch((error) => {
    console.error(error);
    process.exit(1);
  });
}
