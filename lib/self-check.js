'use strict';
// require('lumerack-mpv/self-check'): a check an app runs on its user's
// machine. selfCheck(handle, { x, y, width, height }, options) plays a test
// pattern with a tone in the app's own window for a few seconds, with the
// add-on's fixed options as the app's players get them, gives the devices
// back, lets its player go, and resolves to a plain JSON-ready report; the
// problems it finds are sentences in the report, never exceptions. It
// throws only for bad arguments, at the call. It makes a player of its own
// and touches no other. formatReport(report) is the text a user pastes into
// a bug report. What the report tells: docs/troubleshooting.md.
const { runSelfCheck } = require('./self_check_run');
const { formatReport } = require('./self_check_report');

// The add-on is loaded at the first check, not when this module is.
function selfCheck(handle, rect, options) {
  return runSelfCheck(() => require('./index').MpvPlayer, handle, rect, options);
}

module.exports = { selfCheck, formatReport };
