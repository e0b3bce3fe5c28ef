'use strict';
// A player playing with the real libmpv: prints what Node-API and libmpv-2.dll
// were bound to and loaded from.
const { MpvPlayer, real, report } = require('../../support/real-case');
const modules = require('../../../testkit/modules_win32');
const { addonPath } = require('../../../testkit/addon');
(async () => {
  const { player, attached } = real.startPlayer(MpvPlayer, real.hostWindow(), { x: 0, y: 0, width: 320, height: 240 });
  await real.playing(player);
  report({
    attached,
    vo: player.getProperty('current-vo'),
    mainExecutable: modules.moduleFileName(),
    binding: modules.delayImport(addonPath(), 'node.exe'),
    libmpv: modules.moduleFileName('libmpv-2.dll'),
    loaded: { 'libnode.dll': modules.moduleLoaded('libnode.dll'), 'node.exe': modules.moduleLoaded('node.exe') },
  });
  process.exit(0);
})();
