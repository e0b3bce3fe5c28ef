'use strict';
// Where this package's add-on binary is, for the loader and the install step.
//
// node-gyp-build does the lookup: build/Release (a source build: a clone, an
// install with --build-from-source, a platform with no prebuild), then
// prebuilds/<platform>-<arch>/ (what the published package carries).
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const nodeGypBuild = require('node-gyp-build');

// The platform and architecture as node-gyp-build reads them: npm's
// --platform and --arch (an app packaged for another target) win over the
// machine's own.
const target = `${process.env.npm_config_platform || os.platform()}-${process.env.npm_config_arch || os.arch()}`;

// The add-on file this package would load; throws node-gyp-build's error
// when there is none for this platform and architecture.
function resolveBinary(root) {
  return nodeGypBuild.resolve(root);
}

// The <platform>-<arch> folders of prebuilds/ that hold an add-on.
function prebuiltTargets(root) {
  const dir = path.join(root, 'prebuilds');
  const entries = fs.existsSync(dir) ? fs.readdirSync(dir, { withFileTypes: true }) : [];
  return entries
    .filter((entry) => entry.isDirectory() && fs.readdirSync(path.join(dir, entry.name)).some((file) => file.endsWith('.node')))
    .map((entry) => entry.name)
    .sort();
}

// An installed copy lives in a node_modules folder (npm, pnpm and yarn all
// put it in one); anything else is a checkout of the repository.
function isInstalledCopy(root) {
  return path.resolve(root).split(path.sep).includes('node_modules');
}

module.exports = { target, resolveBinary, prebuiltTargets, isInstalledCopy };
