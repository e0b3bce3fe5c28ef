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
const platform = process.env.npm_config_platform || os.platform();
const target = `${platform}-${process.env.npm_config_arch || os.arch()}`;

// The C library as node-gyp-build reads it (its LIBC variable, else musl
// where /etc/alpine-release exists, else glibc). It passes over a prebuild
// tagged for another: the Linux one is lumerack_mpv.glibc.node.
const libc = process.env.LIBC || (platform === 'linux' && fs.existsSync('/etc/alpine-release') ? 'musl' : 'glibc');

// The add-on file this package would load; throws node-gyp-build's error
// when there is none for this platform and architecture.
function resolveBinary(root) {
  return nodeGypBuild.resolve(root);
}

// The libc tag of a prebuild's file name (lumerack_mpv.glibc.node), or null.
function libcTag(file) {
  return file.split('.').find((tag) => tag === 'glibc' || tag === 'musl') ?? null;
}

// The <platform>-<arch> folders of prebuilds/ that hold an add-on, each with
// the C libraries its files are tagged for ([] when a file has no tag).
function prebuiltTargets(root) {
  const dir = path.join(root, 'prebuilds');
  const entries = fs.existsSync(dir) ? fs.readdirSync(dir, { withFileTypes: true }) : [];
  return entries
    .filter((entry) => entry.isDirectory())
    .map((entry) => {
      const files = fs.readdirSync(path.join(dir, entry.name)).filter((file) => file.endsWith('.node'));
      const tags = files.map(libcTag);
      return { name: entry.name, files, libcs: tags.includes(null) ? [] : [...new Set(tags)].sort() };
    })
    .filter(({ files }) => files.length > 0)
    .map(({ name, libcs }) => ({ name, libcs }))
    .sort((a, b) => a.name.localeCompare(b.name));
}

// An installed copy lives in a node_modules folder (npm, pnpm and yarn all
// put it in one); anything else is a checkout of the repository.
function isInstalledCopy(root) {
  return path.resolve(root).split(path.sep).includes('node_modules');
}

module.exports = { target, libc, resolveBinary, prebuiltTargets, isInstalledCopy };
