'use strict';
// The package's install script.
//
// When the package holds a prebuilt add-on for this platform and
// architecture it does nothing: it runs no compiler or cmake, and it does not
// load the add-on, so a machine without libmpv (a CI machine that packages an
// app) installs it as well as any. Otherwise it builds from source with
// cmake-js into build/Release, where the loader looks first:
//   - `npm install --build-from-source` asks for it, or the environment
//     variable LUMERACK_MPV_BUILD_FROM_SOURCE=1 does (npm 11 warns that it
//     will stop passing on flags it does not know);
//   - the package is a checkout of its repository (`npm install` in a clone
//     builds build/Release, which the tests and the demo use);
//   - no prebuild fits (linux-arm64, say, or musl: the Linux prebuild is
//     tagged for glibc, and node-gyp-build passes over it there).
// cmake-js, node-addon-api and node-api-headers are development
// dependencies: an installed copy that has to build gets them with npm, in
// the versions package.json names, into build/source-build-tools, and
// removes them once built (an app packages the whole of node_modules).
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { target, libc, resolveBinary, isInstalledCopy } = require('../lib/binary');

const root = path.resolve(__dirname, '..');
const BUILD_TOOLS = ['cmake-js', 'node-addon-api', 'node-api-headers'];

// How a source build was asked for, or null.
function sourceBuildAsked(env) {
  if (env.npm_config_build_from_source === 'true') return '--build-from-source';
  if (env.LUMERACK_MPV_BUILD_FROM_SOURCE === '1') return 'LUMERACK_MPV_BUILD_FROM_SOURCE=1';
  return null;
}

// Why this install builds from source, or null when a prebuild serves.
function sourceBuildReason(packageRoot, env = process.env) {
  const asked = sourceBuildAsked(env);
  if (asked) return `asked for with ${asked}`;
  if (!isInstalledCopy(packageRoot)) return 'a checkout of the repository builds its own';
  try {
    resolveBinary(packageRoot);
    return null;
  } catch {
    return `no prebuilt add-on for ${target}${libc === 'glibc' ? '' : ` with ${libc}`}`;
  }
}

function run(command, args, options) {
  const result = spawnSync(command, args, { cwd: root, stdio: 'inherit', ...options });
  if (result.error) throw result.error;
  if (result.status !== 0) throw new Error(`${path.basename(command)} ${args.join(' ')} exited with ${result.status}`);
}

function resolvable(name, paths) {
  try {
    return path.dirname(require.resolve(`${name}/package.json`, { paths }));
  } catch {
    return null;
  }
}

// The npm that runs this install; `npm` from PATH under another client.
function npmCommand() {
  const npmCli = process.env.npm_execpath;
  if (npmCli && /npm-cli\.js$/.test(npmCli)) return [process.execPath, [npmCli]];
  return [process.platform === 'win32' ? 'npm.cmd' : 'npm', []];
}

// cmake-js and the headers: where a clone's npm install put them, else
// fetched for this build. Returns cmake-js's script, the environment that
// lets cmake-js find node-addon-api, and the folder to remove afterwards.
function buildTools() {
  if (BUILD_TOOLS.every((name) => resolvable(name, [root]))) {
    return { cmakeJs: path.join(resolvable('cmake-js', [root]), 'bin', 'cmake-js'), env: process.env, fetched: null };
  }
  const { devDependencies } = JSON.parse(fs.readFileSync(path.join(root, 'package.json'), 'utf8'));
  const toolsDir = path.join(root, 'build', 'source-build-tools');
  fs.mkdirSync(toolsDir, { recursive: true });
  const dependencies = Object.fromEntries(BUILD_TOOLS.map((name) => [name, devDependencies[name]]));
  fs.writeFileSync(path.join(toolsDir, 'package.json'), JSON.stringify({ private: true, dependencies }, null, 2));
  const [npm, npmArgs] = npmCommand();
  console.log(`lumerack-mpv: fetching ${BUILD_TOOLS.join(', ')} for the build`);
  // Explicit settings, since the outer install's own (a global install, a
  // --save) reach this npm through the environment too; --build-from-source
  // would only make it warn again.
  const env = { ...process.env };
  delete env.npm_config_build_from_source;
  run(npm, [...npmArgs, 'install', '--prefix', toolsDir, '--global=false', '--no-package-lock', '--no-save',
    '--ignore-scripts', '--no-audit', '--no-fund'], { env, shell: process.platform === 'win32' && npmArgs.length === 0 });
  const modules = path.join(toolsDir, 'node_modules');
  // cmake-js finds node-addon-api by requiring it from the package's folder.
  const nodePath = [modules, process.env.NODE_PATH].filter(Boolean).join(path.delimiter);
  return { cmakeJs: path.join(modules, 'cmake-js', 'bin', 'cmake-js'), env: { ...process.env, NODE_PATH: nodePath }, fetched: toolsDir };
}

function buildFromSource() {
  const { cmakeJs, env, fetched } = buildTools();
  run(process.execPath, [cmakeJs, 'compile'], { env });
  if (fetched) fs.rmSync(fetched, { recursive: true, force: true });
}

function main() {
  const reason = sourceBuildReason(root);
  if (reason === null) {
    console.log(`lumerack-mpv: using the prebuilt add-on for ${target}`);
    return;
  }
  // Windows builds come from the cross-build on Linux; a native build is
  // tried only when asked for.
  if (process.platform === 'win32' && !sourceBuildAsked(process.env)) {
    const hint = require('../lib/load_win32').sourceBuildHint();
    throw new Error(`lumerack-mpv: ${reason}. ${hint}\n${require('../lib/read_more').readMore('the-install-step-fails')}`);
  }
  console.log(`lumerack-mpv: building from source (${reason})`);
  buildFromSource();
}

if (require.main === module) {
  try {
    main();
  } catch (error) {
    console.error(error.message);
    process.exit(1);
  }
}

module.exports = { sourceBuildReason };
