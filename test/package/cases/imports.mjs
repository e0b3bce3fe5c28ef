// An app's ES module, run from its project: imports the package both ways,
// and requires it, and prints what it got.
import { createRequire } from 'node:module';
import mpv from 'lumerack-mpv';
import { MpvPlayer } from 'lumerack-mpv';
const require = createRequire(import.meta.url);
const player = new MpvPlayer({ onEvent() {} });
console.log(JSON.stringify({
  node: process.versions.node,
  names: Object.keys(await import('lumerack-mpv')).sort(),
  same: mpv.MpvPlayer === MpvPlayer && require('lumerack-mpv').MpvPlayer === MpvPlayer,
  loaded: Object.keys(require.cache).filter((file) => file.endsWith('.node')),
  // Before attach, libmpv takes options.
  setOption: player.setProperty('pause', 'yes'),
}));
process.exit(0);
