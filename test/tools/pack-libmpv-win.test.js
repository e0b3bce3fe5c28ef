'use strict';
// What npm run pack:libmpv-win asks of the build output before it packs the
// companion package: the DLL, its versions.txt, and the notices of every
// Debian source package that versions.txt names. A DLL without them must
// never be packed. (npm run test:package packs the real one and installs it.)
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { missingFromBuild, sourcePackages } = require('../../scripts/pack-libmpv-win');

// The head and two entries of a versions.txt as build.sh writes it.
const VERSIONS = [
  'libmpv-2.dll for Windows x64, cross-built with x86_64-w64-mingw32-gcc-posix (GCC) 14-posix',
  'in a Debian trixie root (scripts/lib/libmpv-win-root.js, key 0ebf53cd77427eec): mingw-w64 12.0.0-5',
  'everything -O2 unless said below; the source edits that remain are listed as source:',
  '',
  'ffmpeg 7:7.1.5-0+deb13u1 (trixie)',
  '  flags: --enable-cross-compile --target-os=mingw32',
  'libass 1:0.17.1-1 (bookworm)',
  '  flags: --host=x86_64-w64-mingw32 --enable-static',
  '  source: -DDLL_EXPORT=1 dropped from meson.build (static: no re-exports)',
  '',
].join('\n');

test('versions.txt names each Debian source package on a line of its own, with its version and suite', () => {
  assert.deepEqual(sourcePackages(VERSIONS), [
    { name: 'ffmpeg', version: '7:7.1.5-0+deb13u1', suite: 'trixie' },
    { name: 'libass', version: '1:0.17.1-1', suite: 'bookworm' },
  ]);
});

// A build output folder as npm run build:libmpv-win leaves it, less what a
// case leaves out.
function buildOutput(t, { dll = true, versions = VERSIONS, notices = ['ffmpeg', 'libass'] } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumerack-libmpv-win-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  if (dll) fs.writeFileSync(path.join(dir, 'libmpv-2.dll'), 'a DLL');
  if (versions !== null) fs.writeFileSync(path.join(dir, 'versions.txt'), versions);
  if (notices !== null) {
    fs.mkdirSync(path.join(dir, 'licenses'));
    for (const name of notices) fs.writeFileSync(path.join(dir, 'licenses', `${name}.copyright`), `${name}'s copyright`);
  }
  return { dll: path.join(dir, 'libmpv-2.dll'), versions: path.join(dir, 'versions.txt'), licensesDir: path.join(dir, 'licenses') };
}

test('the companion is packed only from a build output with the DLL, versions.txt and every source package\'s notices', (t) => {
  const cases = {
    'complete': { options: {}, missing: () => [] },
    'no DLL': { options: { dll: false }, missing: ({ dll }) => [`${dll} is missing`] },
    'no versions.txt': { options: { versions: null }, missing: ({ versions }) => [`${versions} is missing`] },
    'a versions.txt that names no source package': {
      options: { versions: 'libmpv-2.dll for Windows x64\n' },
      missing: ({ versions }) => [`${versions} names no Debian source package`],
    },
    'no licenses folder (a build from before the notices were collected)': {
      options: { notices: null },
      missing: ({ licensesDir }) => [`${licensesDir} is missing: the DLL has no licence texts or notices`],
    },
    'one source package without its notices': {
      options: { notices: ['ffmpeg'] },
      missing: ({ licensesDir }) => [`${path.join(licensesDir, 'libass.copyright')} is missing: libass's notices`],
    },
  };
  for (const [label, { options, missing }] of Object.entries(cases)) {
    const output = buildOutput(t, options);
    assert.deepEqual(missingFromBuild(output), missing(output), label);
  }
});
