'use strict';
// The last line of each of the package's own load errors: the section of
// docs/troubleshooting.md that explains it. The page ships in the package,
// so the line names it by its path in this very copy as well: a reader
// finds it offline, and in the version that threw.
const path = require('node:path');

const PAGE = path.join(__dirname, '..', 'docs', 'troubleshooting.md');

function readMore(anchor) {
  return `See docs/troubleshooting.md#${anchor} in the lumerack-mpv package (${PAGE}).`;
}

module.exports = { readMore, PAGE };
