'use strict';
// A worker's player, playing into a host window of its own thread: posts
// its video output once it plays, and stays playing.
const real = require('../../support/libmpv-win32');
const host = require('../../../testkit/host-window');
const { MpvPlayer } = require('../../../testkit/addon').load();
real.runMessageLoop();
const { player } = real.startPlayer(MpvPlayer, real.hostWindow(), { x: 0, y: 0, width: 320, height: 240 });
globalThis.player = player;
real.playing(player).then(() => require('node:worker_threads').parentPort.postMessage(player.getProperty('current-vo')));
