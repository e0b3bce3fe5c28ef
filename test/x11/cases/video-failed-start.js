'use strict';
// A player whose libmpv start fails (audio-device=help), attached twice:
// prints both answers and the host window's children.
const { MpvPlayer } = require('../../../testkit/addon').load();
const host = require('../../../testkit/host-window');
const player = new MpvPlayer({ onEvent() {} });
player.setProperty('audio-device', 'help');
const hostId = host.create(200, 200);
console.log(player.attach(host.handle(hostId)), player.attach(host.handle(hostId)), host.children(hostId).length);
process.exit(0);
