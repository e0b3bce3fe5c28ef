// A JavaScript block of the documentation run as an app runs it, with the
// real libmpv-2.dll: `require('lumerack-mpv')` is the add-on under test and
// `handle` a host window's, as in test/x11/doc-examples.test.js (and, for
// the test's own lines, `hostId` that window's id). The
// environment's LUMERACK_CASE is { code, clip }: the block, with the lines
// the test adds after it (which export a promise of what they saw), and
// the clip that stands for '/videos/clip.mp4'.
const { report, real, host } = require('../../support/real-case');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const { code, clip } = JSON.parse(process.env.LUMERACK_CASE);

// A scratch app: the example and a lumerack-mpv in its node_modules that
// is the add-on this process loaded.
function scratchApp() {
  const app = fs.mkdtempSync(path.join(os.tmpdir(), 'lumerack-example-'));
  const packageDir = path.join(app, 'node_modules', 'lumerack-mpv');
  fs.mkdirSync(packageDir, { recursive: true });
  const realCase = require.resolve('../../support/real-case');
  fs.writeFileSync(path.join(packageDir, 'index.js'), `module.exports = { MpvPlayer: require(${JSON.stringify(realCase)}).MpvPlayer };\n`);
  const example = path.join(app, 'example.js');
  fs.writeFileSync(example, code.replaceAll('/videos/clip.mp4', clip.replaceAll('\\', '\\\\')));
  return example;
}

globalThis.hostId = real.hostWindow(640, 360);
globalThis.handle = host.handle(hostId);
Promise.resolve(require(scratchApp())).then((seen) => {
  report(seen);
  process.exit(0);
});
