'use strict';
// Scratch copies of the package's JavaScript (package.json, lib/ and the
// install step) in a temporary folder, with node-gyp-build beside them: an
// installed copy (under node_modules, as npm puts it) or a checkout. A test
// gives it the prebuilds it needs: a file to copy, or text that stands in
// for a binary that is not one, under the add-on's name unless it names
// another (a libc-tagged one, say, or a file in a folder of the target's);
// a list of them for several files.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { root: repo, ADDON } = require('../../testkit/paths');

function scratchPackage(t, { installed = true, prebuilds = {} } = {}) {
  const base = fs.mkdtempSync(path.join(os.tmpdir(), 'lumerack-scratch-'));
  t.after(() => fs.rmSync(base, { recursive: true, force: true }));
  const root = installed ? path.join(base, 'node_modules', 'lumerack-mpv') : path.join(base, 'lumerack-mpv');
  const modules = installed ? path.dirname(root) : path.join(root, 'node_modules');
  fs.mkdirSync(path.join(root, 'install'), { recursive: true });
  fs.mkdirSync(modules, { recursive: true });
  fs.cpSync(path.join(repo, 'lib'), path.join(root, 'lib'), { recursive: true });
  fs.copyFileSync(path.join(repo, 'package.json'), path.join(root, 'package.json'));
  fs.copyFileSync(path.join(repo, 'install', 'source-build.js'), path.join(root, 'install', 'source-build.js'));
  // Under Wine a symbolic link made here does not resolve: a copy there.
  const nodeGypBuild = [path.join(repo, 'node_modules', 'node-gyp-build'), path.join(modules, 'node-gyp-build')];
  if (process.platform === 'win32') fs.cpSync(...nodeGypBuild, { recursive: true });
  else fs.symlinkSync(...nodeGypBuild, 'dir');
  for (const [target, binaries] of Object.entries(prebuilds)) {
    for (const binary of [binaries].flat()) {
      const file = path.join(root, 'prebuilds', target, binary.name ?? ADDON);
      fs.mkdirSync(path.dirname(file), { recursive: true });
      if (binary.copyOf) fs.copyFileSync(binary.copyOf, file);
      else fs.writeFileSync(file, binary.text);
    }
  }
  return root;
}

module.exports = { scratchPackage, ADDON };
