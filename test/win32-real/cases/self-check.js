const { MpvPlayer, real, host, report } = require('../../support/real-case');
const { runSelfCheck } = require('../../../lib/self_check_run');

// SELF_CHECK (JSON): { properties, source } for the check, source a clip of
// the test media by name. Reports the check's report and the most colours
// the screen showed inside its rectangle while it ran.
const { properties = {}, source } = JSON.parse(process.env.SELF_CHECK || '{}');
const RECT = { x: 40, y: 30, width: 320, height: 240 };

(async () => {
  const hostId = real.hostWindow(480, 360);
  let mostColours = 0;
  const watch = setInterval(() => {
    mostColours = Math.max(mostColours, real.measure(real.screenOf(hostId), RECT).colours);
  }, 50);
  const selfCheck = await runSelfCheck(MpvPlayer, host.handle(hostId), RECT, {
    seconds: 1,
    properties,
    ...(source ? { source: real.mediaFile(source) } : {}),
  });
  clearInterval(watch);
  report({ selfCheck, mostColours });
  process.exit(0);
})();
