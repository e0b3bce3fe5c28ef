'use strict';
// Which libmpv-2.dll a bare require of the package (PACKAGE) loads, and
// that the player answers.
const report = {};
try {
  const { MpvPlayer } = require(process.env.PACKAGE);
  const player = new MpvPlayer({ onEvent() {} });
  report.answers = [player.setProperty('pause', 'yes'), player.getProperty('pause')];
  report.libmpv = require('../../../testkit/modules_win32').moduleFileName('libmpv-2.dll');
} catch (error) {
  report.error = error.stack;
}
console.log(JSON.stringify(report));
process.exit(0);
