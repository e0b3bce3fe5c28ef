'use strict';
// Debian 13 (trixie) roots, made and cached by debian-root.js.
//
// PACKAGE_TRIXIE_ROOT: a machine as a user of the package has it, for npm
// run test:package: trixie's libmpv2 (mpv 0.40), Node.js and npm, Xvfb for a
// display, ffmpeg for the clip it plays; no compiler, cmake or make.
//
// TEST_TRIXIE_ROOT: a fresh machine as a developer starts from, for npm run
// test:trixie (scripts/test-trixie.js): nothing of the project's, only the
// certificates a CI image has, so that the README's own commands install
// everything the suite needs. Only its tarball is kept; every run unpacks it
// afresh, since the run installs into it.
const debianRoot = require('./debian-root');

const PACKAGE_TRIXIE_ROOT = {
  name: 'package-trixie',
  suite: 'trixie',
  variant: 'apt',
  packages: ['libmpv2', 'nodejs', 'npm', 'xvfb', 'ffmpeg', 'ca-certificates'],
};

const TEST_TRIXIE_ROOT = {
  name: 'test-trixie',
  suite: 'trixie',
  variant: 'minbase',
  packages: ['ca-certificates'],
};

module.exports = { PACKAGE_TRIXIE_ROOT, TEST_TRIXIE_ROOT };

if (require.main === module) debianRoot.main(PACKAGE_TRIXIE_ROOT);
