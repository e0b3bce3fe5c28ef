'use strict';
// The packed package, installed into a scratch project as an app installs
// it. npm run test:package packs and installs it, and describes what the
// install did in the fixture file (LUMERACK_PACKAGE_FIXTURE): what the
// tarball holds, that installing it ran no compiler and needed no libmpv,
// that the installed package imports and requires under each Node.js major
// version it supports, and that it plays video.
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { createRequire } = require('node:module');
const host = require('../../testkit/host-window');
const { playsGreenClipIntoHostWindow } = require('../support/package-playback');
const { problemSections } = require('../support/self-check-report');
const { collect } = require('../../testkit/gc');
const { symbolVersions } = require('../../scripts/prebuilds');
const { nodeApiEntryPoints } = require('../../scripts/lib/node-api-entry-points');
const { settings } = require('../../testkit/paths');

const fixture = settings.packageFixture();
const installed = path.join(fixture.project, 'node_modules', 'lumerack-mpv');
const skipX11 = !host.displayAvailable() && 'needs an X display (npm run test:package starts Xvfb)';
const LINUX_PREBUILD = path.join('prebuilds', 'linux-x64', 'lumerack_mpv.glibc.node');
const WINDOWS_PREBUILD = path.join('prebuilds', 'win32-x64', 'lumerack_mpv.node');
// In a folder of its own, where node-gyp-build cannot take it for the add-on.
const WINDOWS_LIBMPV_LOADER = path.join('prebuilds', 'win32-x64', 'loader', 'lumerack_mpv_loader.node');
const NODE_API_ENTRY_POINTS = nodeApiEntryPoints();

// Players keep the process alive: collect them once every test is done.
test.after(() => collect());

const tarballFiles = () => execFileSync('tar', ['-tzf', fixture.tarball], { encoding: 'utf8' })
  .split('\n').filter(Boolean).map((file) => file.replace(/^package\//, '')).sort();

const loadedAddons = () => Object.keys(require.cache).filter((file) => /^lumerack_mpv(\.\w+)?\.node$/.test(path.basename(file)));

// An npm run in a project of its own, as from a fresh shell.
function npm(args, cwd) {
  const env = Object.fromEntries(Object.entries(process.env).filter(([name]) => !/^npm_/i.test(name)));
  return spawnSync('npm', args, { cwd, env, encoding: 'utf8' });
}

test('the tarball holds both prebuilds, the Windows libmpv loader, the loader, the install step, the sources, the licence, the changelog, the documentation and the Electron example, and no build output, tests, benchmarks, reproductions, contributor pages, cross-build files or libmpv', () => {
  const files = tarballFiles();
  assert.deepEqual(files.filter((file) => file.startsWith('prebuilds/')), [LINUX_PREBUILD, WINDOWS_PREBUILD, WINDOWS_LIBMPV_LOADER].sort());
  for (const file of ['package.json', 'lib/index.js', 'lib/self-check.js', 'install/source-build.js', 'index.d.ts', 'self-check.d.ts', 'CMakeLists.txt', 'native/module.cc', 'LICENSE', 'CHANGELOG.md',
    'docs/api.md', 'docs/troubleshooting.md', 'examples/electron/player.js', 'examples/electron/main.js']) {
    assert.ok(files.includes(file), file);
  }
  // libmpv is the app's to ship: no libmpv-2.dll, libmpv.so.2 (or its
  // import library) or any other shared library beside the two add-ons. A
  // source or page about libmpv (libmpv_preload_win32.cc, windows-libmpv.md)
  // is no libmpv. The pages for contributors and the CMake files of the
  // Windows cross-build stay in the repository.
  const unwanted = files.filter((file) => /^(build|test|bench|repro|demo|cmake|node_modules)\//.test(file) ||
    (file.startsWith('examples/') && !file.startsWith('examples/electron/')) ||
    ['CONTRIBUTING.md', 'docs/testing.md', 'docs/ARCHITECTURE.md'].includes(file) ||
    /^libmpv[-.]/i.test(path.basename(file)) || /\.(dll|so|dylib)(\.[0-9.]+)?$/i.test(file) || path.basename(file) === 'binding.gyp');
  assert.deepEqual(unwanted, []);
});

test('the Linux prebuild is the Release build without test pieces: it links libmpv, XCB and the C and C++ runtimes only, within the README\'s glibc and libstdc++', () => {
  const file = path.join(installed, LINUX_PREBUILD);
  const dynamic = execFileSync('readelf', ['-d', file], { encoding: 'utf8' });
  const needed = [...dynamic.matchAll(/\(NEEDED\)\s+Shared library: \[(.+)\]/g)].map((m) => m[1]).sort();
  assert.deepEqual(needed, ['libc.so.6', 'libmpv.so.2', 'libstdc++.so.6', 'libxcb.so.1']);
  assert.deepEqual(symbolVersions(file).beyond, []);
});

// Section names, and the symbols each binary defines for others.
function elfTables(file) {
  const sections = [...execFileSync('readelf', ['-S', '--wide', file], { encoding: 'utf8' }).matchAll(/\]\s+(\.\S+)/g)].map((m) => m[1]);
  const exported = execFileSync('readelf', ['--dyn-syms', '--wide', file], { encoding: 'utf8' }).split('\n')
    .map((line) => line.trim().split(/\s+/))
    .filter((cols) => cols.length >= 8 && cols[6] !== 'UND' && /^(FUNC|OBJECT|IFUNC|TLS)$/.test(cols[3]))
    .map((cols) => cols[7].split('@')[0]);
  return { sections, exported };
}

function peTables(file) {
  const dump = (flag) => execFileSync('x86_64-w64-mingw32-objdump', [flag, file], { encoding: 'utf8', maxBuffer: 64 << 20 });
  const sections = [...dump('-h').matchAll(/^\s*\d+\s+(\.\S+)/gm)].map((m) => m[1]);
  const tables = dump('-p');
  const table = tables.split('[Ordinal/Name Pointer] Table')[1] ?? '';
  const exported = [...table.matchAll(/^\s*\[\s*\d+\]\s+(\S+)\s*$/gm)].map((m) => m[1]);
  const imported = [...tables.matchAll(/^\s*DLL Name: (.+)$/gm)].map((m) => m[1].trim().toLowerCase());
  return { sections, exported, imported };
}

test('the prebuilds are stripped of their symbol tables and debug sections, export the two Node-API entry points only and import no node.exe', () => {
  const cases = {
    Linux: { file: LINUX_PREBUILD, tables: elfTables, stripped: ['.symtab', '.strtab'] },
    Windows: { file: WINDOWS_PREBUILD, tables: peTables, stripped: [] },
    // It loads libmpv-2.dll by its full path: it must not import it.
    'Windows libmpv loader': { file: WINDOWS_LIBMPV_LOADER, tables: peTables, stripped: [], notImported: ['libmpv-2.dll'] },
  };
  for (const [label, { file, tables, stripped, notImported = [] }] of Object.entries(cases)) {
    const { sections, exported, imported = [] } = tables(path.join(installed, file));
    assert.ok(sections.length > 3, `${label}: sections read (${sections.join(' ')})`);
    assert.deepEqual(sections.filter((name) => name.startsWith('.debug') || stripped.includes(name)), [], `${label}: ${sections.join(' ')}`);
    assert.deepEqual(exported.sort(), NODE_API_ENTRY_POINTS, label);
    // Node-API comes through the delay-import library, never node.exe's import table.
    assert.deepEqual(imported.filter((dll) => dll === 'node.exe' || notImported.includes(dll)), [], `${label}: imports ${imported}`);
  }
});

// The packages in a project's node_modules, scoped ones by their full
// name. npm 9 leaves the folder of a scope whose one package it left out
// (the companion, on Linux) behind, empty.
function installedPackages(project) {
  const modules = path.join(project, 'node_modules');
  const visible = (dir) => fs.readdirSync(dir).filter((name) => !name.startsWith('.'));
  return visible(modules)
    .flatMap((name) => (name.startsWith('@') ? visible(path.join(modules, name)).map((inner) => `${name}/${inner}`) : [name]))
    .sort();
}

test('npm install of the tarball runs no compiler, cmake or node-gyp, on a machine without libmpv', (t) => {
  const { install } = fixture;
  assert.equal(install.status, 0, `npm install failed:\n${install.stdout}\n${install.stderr}`);
  assert.equal(fs.readFileSync(fixture.standInLog, 'utf8'), '', 'calls of the compiler and build tool stand-ins');
  // The install step ran (the project allows it) and chose the prebuild.
  assert.match(install.stdout, /lumerack-mpv: using the prebuilt add-on for linux-x64/);
  assert.deepEqual(installedPackages(fixture.project), ['lumerack-mpv', 'node-gyp-build'], 'no build tools installed');
  assert.equal(fs.existsSync(path.join(installed, 'build')), false, 'nothing built');
  if (install.libmpvHidden !== true) t.diagnostic(`libmpv was not hidden during the install: ${install.libmpvHidden}`);
});

// The companion package that carries the Windows libmpv: lumerack-mpv's
// optional dependency, for win32 x64 only. npm run test:package packs it
// when build/libmpv-win/ holds the real DLL.
const skipCompanion = !fixture.companionTarball && (fixture.companionError ? 'the companion could not be packed' :
  'no companion package: build/libmpv-win/ holds no libmpv-2.dll (npm run build:libmpv-win)');

test('where build/libmpv-win/ holds the DLL, the companion package is packed from it', { skip: !fixture.companionError && !fixture.companionTarball && skipCompanion }, () => {
  assert.equal(fixture.companionError, undefined);
  assert.ok(fs.existsSync(fixture.companionTarball));
});
const sha256 = (file) => require('node:crypto').createHash('sha256').update(fs.readFileSync(file)).digest('hex');

test('the companion tarball holds the DLL, versions.txt, a notice for every Debian source package it names, and the build script with its patches', { skip: skipCompanion }, () => {
  const { sourcePackages } = require('../../scripts/pack-libmpv-win');
  const { libmpvWin } = require('../../testkit/paths');
  const files = execFileSync('tar', ['-tzf', fixture.companionTarball], { encoding: 'utf8' })
    .split('\n').filter(Boolean).map((file) => file.replace(/^package\//, '')).sort();
  const packages = sourcePackages(fs.readFileSync(path.join(libmpvWin.dllDir, 'versions.txt'), 'utf8')).map(({ name }) => name);
  assert.ok(packages.includes('mpv') && packages.includes('ffmpeg'), `versions.txt names ${packages}`);
  for (const name of packages) assert.ok(files.includes(`licenses/${name}.copyright`), `${name}'s notices`);
  assert.ok(files.includes('source/build.sh'), 'the build script');
  const patches = fs.readdirSync(path.join(__dirname, '..', '..', 'scripts', 'libmpv-win')).filter((name) => name.endsWith('.patch'));
  for (const patch of patches) assert.ok(files.includes(`source/${patch}`), patch);
  const unexpected = files.filter((file) => !['libmpv-2.dll', 'versions.txt', 'README.md', 'package.json'].includes(file) &&
    !file.startsWith('licenses/') && !file.startsWith('source/'));
  assert.deepEqual(unexpected, []);
});

// Yarn's Plug'n'Play keeps a package zipped unless it asks to be unpacked,
// and Windows loads no DLL out of a zip.
test('the companion\'s packed package.json asks to be unpacked on disk (preferUnplugged)', { skip: skipCompanion }, () => {
  const packed = JSON.parse(execFileSync('tar', ['-xzOf', fixture.companionTarball, 'package/package.json'], { encoding: 'utf8' }));
  assert.equal(packed.preferUnplugged, true);
});

test('installed here, the same tarballs take no companion; installed for Windows (--os=win32 --cpu=x64), it brings the DLL that was built', { skip: skipCompanion }, () => {
  const companionIn = (project) => path.join(project, 'node_modules', '@lumerack-mpv', 'libmpv-win32-x64');
  const main = JSON.parse(fs.readFileSync(path.join(installed, 'package.json'), 'utf8'));
  assert.deepEqual(main.optionalDependencies, { '@lumerack-mpv/libmpv-win32-x64': main.version }, 'named at the exact version');

  // Here npm weighed it (the lockfile has it, for Windows x64 only) and left it out.
  assert.equal(fs.existsSync(companionIn(fixture.project)), false, 'no companion installed on Linux');
  const lock = JSON.parse(fs.readFileSync(path.join(fixture.project, 'package-lock.json'), 'utf8'));
  const entry = lock.packages['node_modules/@lumerack-mpv/libmpv-win32-x64'];
  assert.ok(entry, 'the lockfile records the companion');
  assert.deepEqual([entry.optional, entry.os, entry.cpu], [true, ['win32'], ['x64']]);

  const { win32Install } = fixture;
  assert.equal(win32Install.status, 0, `npm install --os=win32 --cpu=x64 failed:\n${win32Install.stdout}\n${win32Install.stderr}`);
  const { libmpvWin } = require('../../testkit/paths');
  const dir = companionIn(win32Install.project);
  assert.equal(sha256(path.join(dir, 'libmpv-2.dll')), sha256(libmpvWin.dll), 'the DLL of build/libmpv-win/');
  assert.equal(fs.readFileSync(path.join(dir, 'versions.txt'), 'utf8'), fs.readFileSync(path.join(libmpvWin.dllDir, 'versions.txt'), 'utf8'));
  assert.ok(fs.existsSync(path.join(win32Install.project, 'node_modules', 'lumerack-mpv', 'prebuilds', 'win32-x64', 'lumerack_mpv.node')));
  assert.equal(fs.readFileSync(fixture.standInLog, 'utf8'), '', 'calls of the compiler and build tool stand-ins');
});

test('the installed package loads its Linux prebuild and plays a clip into a host window', { skip: skipX11 }, async (t) => {
  const { MpvPlayer } = createRequire(path.join(fixture.project, 'package.json'))('lumerack-mpv');
  assert.deepEqual(loadedAddons(), [path.join(installed, LINUX_PREBUILD)]);

  await playsGreenClipIntoHostWindow(t, MpvPlayer);
});

// A script of the app's own (cases/), copied into `project` as the app's
// code would be there, and removed after the test: its path.
function appScript(t, project, name) {
  const script = path.join(project, name);
  fs.copyFileSync(path.join(__dirname, 'cases', name), script);
  t.after(() => fs.rmSync(script, { force: true }));
  return script;
}

test('an ES module imports MpvPlayer by name and the package as its default, on every Node.js major version it supports', (t) => {
  // An ES module of the app's own that imports the package both ways, and
  // requires it, in a node of each major version.
  const script = appScript(t, fixture.project, 'imports.mjs');
  const versions = Object.keys(fixture.nodes);
  assert.deepEqual([...new Set(versions.map((version) => version.split('.')[0]))].sort(), ['18', '20', '22']);
  for (const [version, node] of Object.entries(fixture.nodes)) {
    const child = spawnSync(node, [script], { cwd: fixture.project, encoding: 'utf8' });
    assert.equal(child.status, 0, `Node ${version}: ${child.stderr}`);
    assert.deepEqual(JSON.parse(child.stdout), {
      node: version, names: ['MpvPlayer', 'default'], same: true, loaded: [path.join(installed, LINUX_PREBUILD)], setOption: 0,
    }, `Node ${version}`);
  }
});

test('package.json names the entry points: the package, its package.json and the self-check, by require and import, on every Node.js major version; nothing else of it is required by name', (t) => {
  const script = path.join(fixture.project, 'entry-points.mjs');
  fs.copyFileSync(path.join(__dirname, 'cases', 'entry-points.mjs'), script);
  t.after(() => fs.rmSync(script, { force: true }));
  const { version } = JSON.parse(fs.readFileSync(path.join(installed, 'package.json'), 'utf8'));
  for (const [nodeVersion, node] of Object.entries(fixture.nodes)) {
    const child = spawnSync(node, [script], { cwd: fixture.project, encoding: 'utf8' });
    assert.equal(child.status, 0, `Node ${nodeVersion}: ${child.stderr}`);
    assert.deepEqual(JSON.parse(child.stdout), {
      imported: ['default', 'formatReport', 'selfCheck'],
      same: true,
      version,
      outcomes: {
        'lumerack-mpv': 'ok',
        'lumerack-mpv/package.json': 'ok',
        'lumerack-mpv/self-check': 'ok',
        'lumerack-mpv/lib/load.js': 'ERR_PACKAGE_PATH_NOT_EXPORTED',
        'lumerack-mpv/lib/self-check.js': 'ERR_PACKAGE_PATH_NOT_EXPORTED',
      },
    }, `Node ${nodeVersion}`);
  }
});

test("the installed package's self-check plays in a host window and reports its own version and libmpv", { skip: skipX11, timeout: 60_000 }, async () => {
  const projectRequire = createRequire(path.join(fixture.project, 'package.json'));
  const { selfCheck, formatReport } = projectRequire('lumerack-mpv/self-check');
  const hostId = host.create(400, 240);
  const report = await selfCheck(host.handle(hostId), { x: 20, y: 20, width: 320, height: 180 }, { seconds: 1, properties: { 'gpu-sw': 'yes' } });
  assert.deepEqual(loadedAddons(), [path.join(installed, LINUX_PREBUILD)], 'the prebuild, as the package loads it');
  assert.equal(report.lumerackMpv, JSON.parse(fs.readFileSync(path.join(installed, 'package.json'), 'utf8')).version);
  assert.match(report.libmpv.path, /\/libmpv\.so\.2[.\d]*$/);
  assert.equal(report.video.attached, true);
  assert.ok(report.video.firstFrameMs > 0, JSON.stringify(report.video));
  problemSections(report);
  assert.ok(formatReport(report).includes(report.libmpv.path));
});

// node-gyp-build reads the C library once, when it loads (LIBC, else
// /etc/alpine-release): LIBC=musl is how it would see Alpine.
test('where node-gyp-build sees musl, the installed package passes over its glibc prebuild: the install step would build, and the error names the C library', (t) => {
  const child = spawnSync(process.execPath, [appScript(t, fixture.project, 'musl-require.js')],
    { cwd: fixture.project, env: { ...process.env, LIBC: 'musl', INSTALLED: installed }, encoding: 'utf8' });
  assert.equal(child.status, 0, child.stderr);
  const { reason, error } = JSON.parse(child.stdout);
  assert.equal(reason, 'no prebuilt add-on for linux-x64 with musl');
  assert.match(error, /^lumerack-mpv has no add-on binary for linux-x64\.\nPrebuilt binaries come for: linux-x64 \(glibc\), win32-x64\.\n/);
  assert.match(error, /\nThe linux-x64 prebuild is built for glibc, and this system's C library is musl /);
});

test('npm install --build-from-source builds build/Release, which the package then loads', (t) => {
  const project = path.join(fixture.scratch, 'project-from-source');
  fs.mkdirSync(project);
  t.after(() => fs.rmSync(project, { recursive: true, force: true }));
  fs.writeFileSync(path.join(project, 'package.json'), JSON.stringify({ private: true, allowScripts: { [`file:${fixture.tarball}`]: true } }));

  const install = npm(['install', fixture.tarball, '--build-from-source', '--prefer-offline', '--no-audit', '--no-fund', '--foreground-scripts'], project);
  assert.equal(install.status, 0, `npm install failed:\n${install.stdout}\n${install.stderr}`);
  assert.match(install.stdout, /lumerack-mpv: building from source \(asked for with --build-from-source\)/);
  const built = path.join(project, 'node_modules', 'lumerack-mpv', 'build', 'Release', 'lumerack_mpv.node');
  assert.ok(fs.existsSync(built), built);
  // The build tools it fetched are gone again: an app would package them.
  assert.equal(fs.existsSync(path.join(project, 'node_modules', 'lumerack-mpv', 'build', 'source-build-tools')), false);

  const child = spawnSync(process.execPath, [appScript(t, project, 'built-player.js')], { cwd: project, encoding: 'utf8' });
  assert.equal(child.status, 0, child.stderr);
  assert.deepEqual(JSON.parse(child.stdout), { loaded: [built], setOption: 0 });
});
