'use strict';
// An app's script, run from its project: which add-on require('lumerack-mpv')
// loaded, and what a player answers.
const { MpvPlayer } = require('lumerack-mpv');
const player = new MpvPlayer({ onEvent() {} });
const loaded = Object.keys(require.cache).filter((file) => file.endsWith('lumerack_mpv.node'));
// Before attach, libmpv takes options (and has no properties to read).
console.log(JSON.stringify({ loaded, setOption: player.setProperty('pause', 'yes') }));
process.exit(0);
