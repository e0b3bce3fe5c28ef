'use strict';
// npm run demo: builds the add-on and the demo's host window into build/
// (the folder npm test builds too, whose other options it keeps), then runs
// demo/demo.js with this command's arguments.
//
//   node scripts/demo.js [media file] [--screenshot FILE]
const { spawnSync } = require('node:child_process');
const path = require('node:path');
const cmakeJs = require('./lib/cmake-js');
const { root, linux } = require('../testkit/paths');

function main() {
  if (cmakeJs.build({ buildDir: linux.buildDir, defines: { LUMERACK_DEMO: 'ON' } }) !== 0) return 1;
  // In the current folder: demo.js resolves a media file against it.
  const demo = spawnSync(process.execPath, ['--expose-gc', path.join(root, 'demo', 'demo.js'), ...process.argv.slice(2)], { stdio: 'inherit' });
  if (demo.error) throw demo.error;
  return demo.status ?? 1;
}

process.exit(main());
