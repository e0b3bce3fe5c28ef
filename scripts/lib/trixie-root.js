'use strict';
// A Debian 13 (trixie) machine as a user of the package has it, for npm run
// test:package (made, cached and unpacked by debian-root.js): trixie's
// libmpv2 (mpv 0.40), Node.js and npm, Xvfb for a display, ffmpeg for the
// clip it plays; no compiler, cmake or make.
const debianRoot = require('./debian-root');

const PACKAGE_TRIXIE_ROOT = {
  name: 'package-trixie',
  suite: 'trixie',
  variant: 'apt',
  packages: ['libmpv2', 'nodejs', 'npm', 'xvfb', 'ffmpeg', 'ca-certificates'],
};

module.exports = { PACKAGE_TRIXIE_ROOT };

if (require.main === module) debianRoot.main(PACKAGE_TRIXIE_ROOT);
