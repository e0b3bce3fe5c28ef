'use strict';
// An attached player whose X server (the Xvfb of XVFB_PID) is killed, then
// asked to play: prints what file descriptor 0 was before and after.
const { setTimeout: sleep } = require('node:timers/promises');
const { MpvPlayer } = require('../../../testkit/addon').load();
const host = require('../../../testkit/host-window');
const { fdTarget } = require('../../../testkit/proc');

const standardInput = () => fdTarget(0) ?? 'closed';
const before = standardInput();
const player = new MpvPlayer({ onEvent() {} });
player.setProperty('gpu-sw', 'yes');
player.setProperty('ao', 'null');
if (!player.attach(host.handle(host.create(200, 200)))) throw new Error('attach failed');
process.kill(Number(process.env.XVFB_PID), 'SIGKILL');
sleep(300).then(async () => {
  player.command('loadfile', 'av://lavfi:testsrc2=s=160x120:r=25:d=5');
  await sleep(1500);
  console.log(JSON.stringify({ before, after: standardInput() }));
  process.exit(0);
});
