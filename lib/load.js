'use strict';
// Loads this package's add-on binary. What the loader does around the load
// differs by platform (load_win32.js, load_linux.js); what fails in the
// usual ways becomes an Error that says what is missing and how to provide
// it, with the original error as its cause. Any other failure is thrown as
// it came.
const { target, libc, resolveBinary, prebuiltTargets, isInstalledCopy } = require('./binary');
const { readMore } = require('./read_more');

// The interface of a platform's loader, and what it is where the add-on
// neither builds nor needs anything around its load.
const ELSEWHERE = {
  // Called with the binary's path just before it loads; returns what
  // explainLoadError is given about it, or throws an Error that says why the
  // binary must not load.
  prepareToLoad: () => ({}),
  // An Error that explains a failed load, or null to throw the original.
  explainLoadError: () => null,
  // How to build a binary from source, given how this copy of the package
  // would run the build: { command, installedCopy }.
  sourceBuildHint: () => 'lumerack-mpv runs on Linux and on Windows x64 only.',
  // The full path of the libmpv loaded for the add-on, or null.
  loadedLibmpv: () => null,
};

function platformLoader() {
  if (process.platform === 'win32') return require('./load_win32');
  if (process.platform === 'linux') return require('./load_linux');
  return ELSEWHERE;
}

// How this copy builds from source: an installed copy is rebuilt by npm
// (with no prebuild that fits, its install step builds), a checkout builds
// itself.
function sourceBuild(root) {
  const installedCopy = isInstalledCopy(root);
  return { installedCopy, command: installedCopy ? 'npm rebuild lumerack-mpv' : `npm run build (in ${root})` };
}

// "linux-x64 (glibc)": a target, with the C libraries its files are built for.
const describeTarget = ({ name, libcs }) => (libcs.length > 0 ? `${name} (${libcs.join(', ')})` : name);

// A prebuild for this target that node-gyp-build passed over because it is
// built for another C library (glibc's, on musl): the line that says so.
function otherLibcLine(prebuilt) {
  const here = prebuilt.find(({ name }) => name === target);
  if (!here || here.libcs.length === 0 || here.libcs.includes(libc)) return [];
  return [`The ${target} prebuild is built for ${here.libcs.join(', ')}, and this system's C library is ${libc} ` +
    '(as node-gyp-build detects it): here the add-on has to be built from source.'];
}

function noBinaryError(root, platform, cause) {
  const prebuilt = prebuiltTargets(root);
  const lines = [
    `lumerack-mpv has no add-on binary for ${target}.`,
    `Prebuilt binaries come for: ${prebuilt.length > 0 ? prebuilt.map(describeTarget).join(', ') : 'none (this copy holds no prebuilds folder)'}.`,
    ...otherLibcLine(prebuilt),
    platform.sourceBuildHint(sourceBuild(root)),
    readMore('no-add-on-binary-for-this-platform'),
  ];
  return new Error(lines.join('\n'), { cause });
}

// Loads the add-on binary at `file` with what this platform's loader does
// around the load; also a build that node-gyp-build would not find (the
// repository's test kit loads its builds with it).
function loadBinary(file, platform = platformLoader()) {
  const context = platform.prepareToLoad(file);
  try {
    return require(file);
  } catch (error) {
    throw platform.explainLoadError(error, file, context) ?? error;
  }
}

function loadAddon(root) {
  const platform = platformLoader();
  let file;
  try {
    file = resolveBinary(root);
  } catch (error) {
    throw noBinaryError(root, platform, error);
  }
  return loadBinary(file, platform);
}

// The full path of the libmpv this process loaded for the add-on, or null.
const loadedLibmpv = () => platformLoader().loadedLibmpv();

module.exports = { loadAddon, loadBinary, loadedLibmpv };
