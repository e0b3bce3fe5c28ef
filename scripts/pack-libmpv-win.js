'use strict';
// npm run pack:libmpv-win: the companion package that carries the Windows
// libmpv to users, @lumerack-mpv/libmpv-win32-x64, packed from the build
// output of npm run build:libmpv-win.
//
//   node scripts/pack-libmpv-win.js [destination folder]   (default build/packages/)
//
// The committed folder, packages/libmpv-win32-x64/, holds only its
// package.json and README: the DLL is build output and never goes there. A
// staging copy of the folder (build/packages/staging/) gets the DLL, its
// versions.txt, the licence texts and notices (licenses/) and the build
// script with its patches (source/), and `npm pack` packs that copy.
//
// A DLL without its notices must never be packed: every Debian source
// package that versions.txt names needs its <package>.copyright in
// licenses/, or the packing stops and says what to run.
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { root, libmpvWin, companion } = require('../testkit/paths');

const REBUILD = 'run npm run build:libmpv-win';

// The Debian source packages that versions.txt names: its unindented lines
// "<package> <version> (<suite>)".
function sourcePackages(versionsText) {
  return versionsText.split('\n')
    .map((line) => /^([a-z0-9][a-z0-9.+-]*) (\S+) \(([a-z]+)\)/.exec(line))
    .filter(Boolean)
    .map(([, name, version, suite]) => ({ name, version, suite }));
}

// What the build output lacks for a package that may be packed, as lines
// (none: it is complete).
function missingFromBuild({ dll = libmpvWin.dll, versions = companion.versions, licensesDir = companion.licensesDir } = {}) {
  if (!fs.existsSync(dll)) return [`${dll} is missing`];
  if (!fs.existsSync(versions)) return [`${versions} is missing`];
  const packages = sourcePackages(fs.readFileSync(versions, 'utf8'));
  if (packages.length === 0) return [`${versions} names no Debian source package`];
  if (!fs.existsSync(licensesDir)) return [`${licensesDir} is missing: the DLL has no licence texts or notices`];
  return packages
    .filter(({ name }) => !fs.existsSync(path.join(licensesDir, `${name}.copyright`)))
    .map(({ name }) => `${path.join(licensesDir, `${name}.copyright`)} is missing: ${name}'s notices`);
}

// The companion must be the version that the main package names, exactly.
function checkVersions() {
  const main = JSON.parse(fs.readFileSync(path.join(root, 'package.json'), 'utf8'));
  const own = JSON.parse(fs.readFileSync(path.join(companion.dir, 'package.json'), 'utf8'));
  const named = main.optionalDependencies?.[companion.name];
  if (own.version !== main.version || named !== own.version) {
    throw new Error(`${companion.name} is ${own.version}, lumerack-mpv is ${main.version} and names ${named ?? 'no version'} of it: ` +
      'the three must be the same');
  }
}

function stage(dir) {
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(path.join(dir, 'source'), { recursive: true });
  for (const file of ['package.json', 'README.md']) fs.copyFileSync(path.join(companion.dir, file), path.join(dir, file));
  fs.copyFileSync(libmpvWin.dll, path.join(dir, 'libmpv-2.dll'));
  fs.copyFileSync(companion.versions, path.join(dir, 'versions.txt'));
  fs.cpSync(companion.licensesDir, path.join(dir, 'licenses'), { recursive: true });
  const scripts = path.join(root, 'scripts', 'libmpv-win');
  for (const file of fs.readdirSync(scripts).filter((name) => name === 'build.sh' || name.endsWith('.patch'))) {
    fs.copyFileSync(path.join(scripts, file), path.join(dir, 'source', file));
  }
}

// npm pack of the staging copy, with none of the npm_* settings of an
// `npm run` around this script. Returns npm's account of the tarball.
function npmPack(dir, destination) {
  fs.mkdirSync(destination, { recursive: true });
  const env = Object.fromEntries(Object.entries(process.env).filter(([name]) => !/^npm_/i.test(name)));
  const result = spawnSync('npm', ['pack', '--json', '--pack-destination', destination], { cwd: dir, env, encoding: 'utf8' });
  if (result.status !== 0) throw new Error(`npm pack exited with ${result.status}:\n${result.stderr}`);
  const [packed] = JSON.parse(result.stdout);
  return { ...packed, tarball: path.join(destination, packed.filename) };
}

// Packs the companion into `destination`; throws, packing nothing, when
// the build output is incomplete.
function pack(destination = companion.packDir) {
  const missing = missingFromBuild();
  if (missing.length > 0) {
    throw new Error([`${companion.name} cannot be packed:`, ...missing.map((line) => `  ${line}`), `(${REBUILD})`].join('\n'));
  }
  checkVersions();
  const started = Date.now();
  stage(companion.stagingDir);
  const packed = npmPack(companion.stagingDir, path.resolve(destination));
  const files = new Set(packed.files.map(({ path: file }) => file));
  for (const needed of ['libmpv-2.dll', 'versions.txt', 'README.md', 'package.json']) {
    if (!files.has(needed)) throw new Error(`the packed ${packed.filename} lacks ${needed}`);
  }
  return { tarball: packed.tarball, size: packed.size, unpackedSize: packed.unpackedSize, files: files.size, ms: Date.now() - started };
}

if (require.main === module) {
  try {
    const { tarball, size, unpackedSize, files, ms } = pack(process.argv[2]);
    const mb = (bytes) => (bytes / 1024 / 1024).toFixed(1);
    console.log(`packed ${path.relative(process.cwd(), tarball)}: ${mb(size)} MiB (${mb(unpackedSize)} MiB unpacked, ${files} files) in ${(ms / 1000).toFixed(1)} s`);
  } catch (error) {
    console.error(error.message);
    process.exit(1);
  }
}

module.exports = { pack, missingFromBuild, sourcePackages };
