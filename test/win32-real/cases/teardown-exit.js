'use strict';
// PLAYERS players playing in one host window, then the process ended by END
// (JSON): { "exit": status } calls process.exit(status), { "throw":
// message } throws an uncaught Error. Reports from the 'exit' event.
const { real, report } = require('../../support/real-case');
const { slots, start, playing } = require('./teardown-slots');

const players = Number(process.env.PLAYERS);
const end = JSON.parse(process.env.END);
(async () => {
  const hostId = real.hostWindow(640, 480);
  const started = Date.now();
  for (let i = 0; i < players; i++) start(i, hostId, { x: (i % 4) * 160, y: Math.floor(i / 4) * 120, width: 160, height: 120 });
  for (let i = 0; i < players; i++) await playing(i);
  const playingMs = Date.now() - started;
  const ending = Date.now();
  process.on('exit', () => report({ playing: slots.length, playingMs, exitMs: Date.now() - ending }));
  setTimeout(() => {
    if ('exit' in end) process.exit(end.exit);
    throw new Error(end.throw);
  }, 100);
})();
