// Players made, played, stopped and collected one after another
// (churn-case.js), with the real libmpv-2.dll in a Win32 host window. The
// environment's LUMERACK_CASE is { players, seconds, options }: options
// set on each player after attach.
const { MpvPlayer, real, host, report } = require('../../support/real-case');
const { churn } = require('../../support/churn-case');
const { threadCount, windowCount } = require('../../../testkit/modules_win32');

const { players, seconds, options = {} } = JSON.parse(process.env.LUMERACK_CASE);
const hostId = real.hostWindow();
const rect = { x: 0, y: 0, width: 320, height: 240 };

churn({
  players,
  seconds,
  start: () => real.startPlayer(MpvPlayer, hostId, rect, { options }).player,
  // libmpv's window gone from ours: a sign that reads nothing of libmpv.
  stopped: () => real.libmpvWindow(hostId) === null,
  collected: () => host.children(hostId).length === 0,
  threads: threadCount,
  windows: windowCount,
}).then(report, (error) => {
  report({ error: error.stack });
  process.exitCode = 1;
});
