'use strict';
// The packed package on Debian 13 (trixie), as a user there installs it:
// npm run test:package runs this file inside a trixie root of its own
// (scripts/lib/trixie-root.js) under trixie's Node.js, with trixie's
// libmpv2 (mpv 0.40), no compiler, and an Xvfb of its own. The tarball and
// npm's cache (which the install on the build machine filled) come from
// the fixture file (LUMERACK_PACKAGE_FIXTURE), as in linux.test.js.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { createRequire } = require('node:module');
const { ensureDisplay } = require('../../scripts/lib/xvfb');
const { playsGreenClipIntoHostWindow } = require('../support/package-playback');
const { collect } = require('../../testkit/gc');
const { settings } = require('../../testkit/paths');

const fixture = settings.packageFixture();
const project = path.join(fixture.scratch, 'trixie-project');
const installed = path.join(project, 'node_modules', 'lumerack-mpv');
const LINUX_PREBUILD = path.join('prebuilds', 'linux-x64', 'lumerack_mpv.glibc.node');
const BUILD_TOOLS = ['cc', 'gcc', 'g++', 'c++', 'clang', 'make', 'cmake', 'ninja'];

let install;
test.before(async () => {
  // The display stays up until this process has ended: had it gone first,
  // libmpv's X11 connection would end the process with an I/O error. So
  // the Xvfb neither keeps the process alive nor is stopped; this file
  // runs as the first process of a PID namespace, whose end takes it along.
  const display = await ensureDisplay();
  process.env.DISPLAY = display.display;
  if (display.own) {
    display.process.unref();
    for (const stream of display.process.stdio) stream?.unref?.();
  }
  // The same project as on the build machine: it allows the install script.
  fs.mkdirSync(project);
  fs.writeFileSync(path.join(project, 'package.json'), JSON.stringify({
    name: 'scratch-app', version: '1.0.0', private: true, allowScripts: { [`file:${fixture.tarball}`]: true },
  }));
  install = spawnSync('npm', ['install', fixture.tarball, '--offline', '--no-audit', '--no-fund', '--foreground-scripts'], {
    cwd: project, encoding: 'utf8',
  });
});
// Players keep the process alive: collect them once every test is done.
test.after(() => collect());

const onPath = (tool) => (process.env.PATH ?? '').split(':').some((dir) => dir && fs.existsSync(path.join(dir, tool)));

test('on Debian 13 without a compiler, npm install of the tarball takes the Linux prebuild', () => {
  assert.match(fs.readFileSync('/etc/debian_version', 'utf8'), /^13\./);
  assert.deepEqual(BUILD_TOOLS.filter(onPath), [], 'build tools on the machine');
  assert.equal(install.status, 0, `npm install failed:\n${install.stdout}\n${install.stderr}`);
  assert.match(install.stdout, /lumerack-mpv: using the prebuilt add-on for linux-x64/);
  const packages = fs.readdirSync(path.join(project, 'node_modules')).filter((name) => !name.startsWith('.'));
  assert.deepEqual(packages.sort(), ['lumerack-mpv', 'node-gyp-build'], 'no build tools installed');
  assert.equal(fs.existsSync(path.join(installed, 'build')), false, 'nothing built');
});

test('the installed package plays a clip into an X11 window with trixie\'s libmpv (mpv 0.40)', async (t) => {
  const { MpvPlayer } = createRequire(path.join(project, 'package.json'))('lumerack-mpv');
  const addons = Object.keys(require.cache).filter((file) => /^lumerack_mpv(\.\w+)?\.node$/.test(path.basename(file)));
  assert.deepEqual(addons, [path.join(installed, LINUX_PREBUILD)]);
  const player = await playsGreenClipIntoHostWindow(t, MpvPlayer);
  assert.match(player.getProperty('mpv-version'), /^mpv v?0\.40\./);
  t.diagnostic(`node ${process.versions.node}, ${player.getProperty('mpv-version')}`);
});
