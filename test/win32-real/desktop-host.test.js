'use strict';
// The desktop window (GetDesktopWindow()) as the host, with the real
// libmpv-2.dll playing into the child that attach makes in it: a host like
// any other. The test pattern shows on the screen over the rectangle, and
// collecting the player destroys the child, while the desktop lives on.
const test = require('node:test');
const assert = require('node:assert/strict');
const { runPassingCase, caseFile } = require('../support/libmpv-win32');

// Fewer distinct colours than this over the rectangle is not the test pattern.
const PATTERN_COLOURS = 100;

test('a player on the desktop window plays there and is collected with its child window', (t) => {
  const { report } = runPassingCase(caseFile(__dirname, 'desktop-host-collected'), { env: { PATTERN_COLOURS: String(PATTERN_COLOURS) } });
  t.diagnostic(JSON.stringify(report));
  assert.deepEqual(
    [report.attached, report.parent, report.geometry, report.libmpvWindow],
    [true, true, { x: 40, y: 30, width: 320, height: 240 }, 1],
    'a child of the desktop over the rectangle, with libmpv\'s window inside',
  );
  assert.ok(report.shown >= PATTERN_COLOURS, `${report.shown} colours over the rectangle`);
  assert.deepEqual([report.gone, report.desktopExists], [true, true], 'the child went with the player; the desktop stays');
});
