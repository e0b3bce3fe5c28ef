'use strict';
// A cmake-js build of the checkout (npm test, the sanitizer and valgrind
// builds, npm run demo, the Linux prebuild, the bench, the reproductions):
// configure, then build, in one build folder. cmake-js compile would keep
// an older cache's options; configuring first applies this build's own.
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { root, tools } = require('../../testkit/paths');

// The generator of an existing cache, kept: cmake-js asks for Ninja
// whenever ninja is on PATH, and CMake refuses to switch generators on a
// cache (one configured before scripts/install-win-deps.sh brought ninja,
// as on a fresh machine).
function cachedGenerator(buildDir) {
  const cache = path.resolve(root, buildDir, 'CMakeCache.txt');
  const match = fs.existsSync(cache) && /^CMAKE_GENERATOR:INTERNAL=(.+)$/m.exec(fs.readFileSync(cache, 'utf8'));
  return match ? ['--generator', match[1]] : [];
}

function runCmakeJs(args, stdio) {
  const result = spawnSync(process.execPath, [tools.cmakeJs, ...args], { cwd: root, stdio });
  if (result.error) throw result.error;
  return result.status ?? 1;
}

// `buildDir` relative to the checkout (as cmake-js's --out takes it),
// `defines` the CMake options ({ LUMERACK_TESTS: 'ON' }), `stdio` that of
// cmake-js (the bench keeps its stdout for its JSON line). Returns the
// exit status of the step that failed, else 0.
function build({ buildDir, config = 'Release', defines = {}, stdio = 'inherit' }) {
  const common = ['--out', buildDir, ...cachedGenerator(buildDir)];
  if (config !== 'Release') common.push('--config', config);
  const options = Object.entries(defines).map(([name, value]) => `--CD${name}=${value}`);
  const status = runCmakeJs(['configure', ...common, ...options], stdio);
  return status !== 0 ? status : runCmakeJs(['build', ...common], stdio);
}

module.exports = { build };
