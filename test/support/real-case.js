'use strict';
// What every case of test/win32-real/ starts with (runCase in
// libmpv-win32.js runs each in a process of its own): DLLs named in
// LUMERACK_TEST_PRELOAD (a JSON list of files) loaded before the add-on, as
// an embedder's libnode.dll would be; the add-on loaded as the package
// loads its own (libmpv-2.dll from LUMERACK_MPV_LIBMPV_DIR, by its full
// path, through the libmpv loader beside it); and the host's message loop,
// unless LUMERACK_TEST_MESSAGE_LOOP is 0. A case file begins:
//
//   const { MpvPlayer, real, host, report } = require('../../support/real-case');
const real = require('./libmpv-win32');
const host = require('../../testkit/host-window');
const { loadLibrary } = require('../../testkit/modules_win32');

for (const file of JSON.parse(process.env.LUMERACK_TEST_PRELOAD || '[]')) {
  if (!loadLibrary(file)) throw new Error(`cannot load ${file}`);
}
const { MpvPlayer } = require('../../testkit/addon').load();
if (process.env.LUMERACK_TEST_MESSAGE_LOOP !== '0') real.runMessageLoop();

// A case's result: one line of JSON, the last its process prints.
const report = (value) => console.log(JSON.stringify(value));

module.exports = { MpvPlayer, real, host, report };
