'use strict';
// A first attach with DISPLAY unset, then attaches once it is set again, on
// the same player and a new one: prints what each gave.
const { MpvPlayer, attachTo, playsOn } = require('./late-display-players');
const host = require('../../../testkit/host-window');

// The helper opens its own connection now; the add-on has none yet.
const hostId = host.create(200, 200);
const display = process.env.DISPLAY;
delete process.env.DISPLAY;
const first = new MpvPlayer({ onEvent() {} });
const without = first.attach(host.handle(hostId), 0, 0, 160, 120);
const childrenWithout = host.children(hostId).length;
process.env.DISPLAY = display;
const again = attachTo(hostId, first);
const another = attachTo(hostId);
playsOn(again.player).then(async (played) => {
  console.log(JSON.stringify({ without, childrenWithout, again: again.attached, another: another.attached, played, children: host.children(hostId).length }));
  process.exit(0);
});
