'use strict';
// The packed tarballs link only to what they hold: every relative link of
// their Markdown pages (the README, the changelog, docs/, the companion's
// README) leads to a file inside the same tarball, and every #anchor to a
// heading of that page, so that a reader of the installed copy finds what
// a link promises. npm run test:package packs the tarballs and names them
// in the fixture file (LUMERACK_PACKAGE_FIXTURE).
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { deadLinks } = require('../support/markdown-links');
const { settings } = require('../../testkit/paths');

const fixture = settings.packageFixture();

// The tarball unpacked into a folder of the test's own, and its files as
// paths inside the package.
function unpacked(t, tarball) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumerack-unpacked-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  execFileSync('tar', ['-xzf', tarball, '-C', dir]);
  const files = execFileSync('tar', ['-tzf', tarball], { encoding: 'utf8' })
    .split('\n').filter((file) => file && !file.endsWith('/')).map((file) => file.replace(/^package\//, ''));
  return { root: path.join(dir, 'package'), files };
}

test('every relative link and anchor of the Markdown pages in lumerack-mpv\'s tarball leads inside it', (t) => {
  const { root, files } = unpacked(t, fixture.tarball);
  const pages = files.filter((file) => file.endsWith('.md'));
  for (const page of ['README.md', 'CHANGELOG.md', 'docs/api.md', 'docs/electron.md']) assert.ok(pages.includes(page), `${page} is packed`);
  assert.deepEqual(deadLinks(root, files), []);
});

test('every relative link and anchor of the Markdown pages in the companion\'s tarball leads inside it', { skip: !fixture.companionTarball && 'no companion package was packed' }, (t) => {
  const { root, files } = unpacked(t, fixture.companionTarball);
  assert.ok(files.includes('README.md'), 'the README is packed');
  assert.deepEqual(deadLinks(root, files), []);
});
