'use strict';
// Loads the modules that PRELOAD names (a JSON list of full paths), then the
// double, then the add-on, makes a player and calls it, and prints what it
// saw. The player is collected before the child ends: a live one keeps its
// process running.
const double = require('../../../testkit/double');
const modules = require('../../../testkit/modules_win32');
const addon = require('../../../testkit/addon');
const { collectUntil } = require('../../../testkit/gc');
for (const file of JSON.parse(process.env.PRELOAD)) {
  if (!modules.loadLibrary(file)) throw new Error('cannot load ' + file);
}
const { MpvPlayer } = addon.load();
const useAPlayer = () => {
  const player = new MpvPlayer({ onEvent() {} });
  return [player.setProperty('pause', 'yes'), player.getProperty('pause')];
};
const report = {
  answers: useAPlayer(),
  mainExecutable: modules.moduleFileName(),
  binding: modules.delayImport(addon.addonPath(), 'node.exe'),
  loaded: { 'libnode.dll': modules.moduleLoaded('libnode.dll'), 'node.exe': modules.moduleLoaded('node.exe') },
};
// The embedder gives up the reference it took when it loaded libnode.dll:
// the add-on, bound to it, must hold one of its own.
if (report.loaded['libnode.dll']) {
  report.libnodeAfterEmbedderRelease = modules.freeLibrary('libnode.dll') && modules.moduleLoaded('libnode.dll');
  report.answersAfterRelease = useAPlayer();
}
console.log(JSON.stringify(report));
collectUntil(() => double.liveHandles() === 0);
