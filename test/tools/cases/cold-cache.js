'use strict';
// Run by cache-staging.test.js with LUMERACK_MPV_CACHE on a tmpfs of its
// own, LUMERACK_WINE_NODE_DIR inside it, and TMPDIR outside it: every
// download the scripts cache, made cold. Reports what each left.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { cacheRoot } = require('../../../testkit/paths');
const { VERSIONS, ensureLinuxNode, ensurePlatformNpm } = require('../../../scripts/lib/node-downloads');
const { ensureNodeExe } = require('../../../scripts/lib/wine-session');
const { stageInto } = require('../../../scripts/lib/staging');

// The control: a rename from TMPDIR into the cache crosses file systems.
function renameAcross() {
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'cold-cache-')), 'file');
  fs.writeFileSync(file, 'x');
  try {
    fs.renameSync(file, path.join(cacheRoot(), 'file'));
    return 'renamed';
  } catch (error) {
    return error.code;
  }
}

// A fill that fails leaves neither the target nor its scratch folder.
function failedFill() {
  const target = path.join(cacheRoot(), 'failed', 'thing');
  try {
    stageInto(target, (scratch) => {
      fs.writeFileSync(path.join(scratch, 'half'), 'x');
      throw new Error('cut short');
    });
  } catch (error) {
    return { error: error.message, left: fs.readdirSync(path.dirname(target)) };
  }
  return { error: null };
}

// Every name under the cache, to show that no scratch folder stays.
function tree(dir, depth = 3) {
  if (depth === 0 || !fs.statSync(dir).isDirectory()) return [];
  return fs.readdirSync(dir).flatMap((name) => [name, ...tree(path.join(dir, name), depth - 1).map((sub) => `${name}/${sub}`)]);
}

const report = {
  cacheRoot: cacheRoot(),
  renameIntoCache: renameAcross(),
  failedFill: failedFill(),
  npm: execFileSync(process.execPath, [ensurePlatformNpm(), '--version'], { encoding: 'utf8' }).trim(),
  node: execFileSync(ensureLinuxNode(VERSIONS[0]), ['--version'], { encoding: 'utf8' }).trim(),
  nodeExe: fs.statSync(ensureNodeExe()).size,
  names: tree(cacheRoot()),
};
console.log(JSON.stringify(report));
