// Players made, played, stopped and collected one after another
// (churn-case.js), with Debian's libmpv in an X11 host window. The
// environment's LUMERACK_CASE is { players, seconds }.
const { MpvPlayer } = require('../../../testkit/addon').load();
const host = require('../../../testkit/host-window');
const { threadCount } = require('../../../testkit/proc');
const { churn } = require('../../support/churn-case');

const { players, seconds } = JSON.parse(process.env.LUMERACK_CASE);
const CLIP = 'av://lavfi:testsrc2=s=160x120:r=25:d=10';
const hostId = host.create(320, 240);

function start() {
  const player = new MpvPlayer({ onEvent() {} });
  if (!player.attach(host.handle(hostId), 0, 0, 320, 240)) throw new Error('attach answered false');
  // Xvfb has only software OpenGL, and a test machine no sound card.
  player.setProperty('gpu-sw', 'yes');
  player.setProperty('ao', 'null');
  player.command('loadfile', CLIP);
  return player;
}

const childWindows = () => host.children(hostId).length;

churn({
  players,
  seconds,
  start,
  stopped: (player) => player.getProperty('current-vo') === null,
  collected: () => childWindows() === 0,
  threads: threadCount,
  windows: childWindows,
}).then((result) => console.log(JSON.stringify(result)), (error) => {
  console.log(JSON.stringify({ error: error.stack }));
  process.exitCode = 1;
});
