'use strict';
// The installed package links only to what it holds: every relative link of
// the Markdown it ships leads to a file of the package, and every #anchor to
// a heading of that page. Here, how the check reads links and headings, and
// the pages npm pack would ship from this checkout;
// test/package/markdown-links.test.js runs it over the packed tarballs.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { anchorsOf, deadLinks } = require('../support/markdown-links');
const { root } = require('../../testkit/paths');

const PAGES = {
  'README.md': [
    '# The package',
    '',
    'Fine: [a page](docs/a.md), [a heading of it](docs/a.md#second-part), [the second "Same"](docs/a.md#same-1),',
    '[a heading here](#the-package), [a folder](examples/) and ![an image](docs/shot.png "a title").',
    '[Off the web](https://example.com/CONTRIBUTING.md) and [mail](mailto:someone@example.com) are not followed.',
    'In code a link is text: `[not a link](nowhere.md)`, ``[nor this](`nowhere.md`)``.',
    '',
    '```md',
    '[in a block](nowhere.md)',
    '```',
    '',
    'A page the package does not ship: [contributing](CONTRIBUTING.md), even though it is on disk.',
    'A heading that is not there: [gone](docs/a.md#nowhere); a missing file: [results](bench/RESULTS.md#figures).',
    'An anchor into code: [line 1](lib/x.js#L1). [Absolute](/etc/passwd), [outside](../elsewhere.md).',
    '<a href="gone.html">raw HTML</a>',
    '',
    '[defined]: docs/missing.md',
  ],
  'docs/a.md': [
    '# A page',
    '## Second part',
    '## Same',
    '## Same ##',
    '### `attach(handle[, x])` → boolean',
    '## The [guide](../CONTRIBUTING.md) for `snake_case`',
    '',
    'Back to [the README](../README.md#the-package), and to [a heading](#attachhandle-x--boolean).',
    '',
    '````md',
    '# Not a heading',
    '```js',
    '```',
    '````',
  ],
};
const SHIPPED = ['README.md', 'docs/a.md', 'docs/shot.png', 'examples/electron/player.js', 'lib/x.js'];

function fixturePackage(t) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumerack-links-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  for (const file of [...SHIPPED, 'CONTRIBUTING.md']) {
    fs.mkdirSync(path.dirname(path.join(dir, file)), { recursive: true });
    fs.writeFileSync(path.join(dir, file), (PAGES[file] ?? ['a file']).join('\n'));
  }
  return dir;
}

test('headings give GitHub\'s anchors: the text as rendered, punctuation dropped, repeats numbered, none from a code block', () => {
  assert.deepEqual([...anchorsOf(PAGES['docs/a.md'].join('\n'))],
    ['a-page', 'second-part', 'same', 'same-1', 'attachhandle-x--boolean', 'the-guide-for-snake_case']);
});

test('every link to a file the package does not hold, to a missing heading, or out of the package is found, with its page and line', (t) => {
  assert.deepEqual(deadLinks(fixturePackage(t), SHIPPED), [
    'README.md:12: CONTRIBUTING.md: CONTRIBUTING.md is not in the package',
    'README.md:13: docs/a.md#nowhere: no heading of docs/a.md has the anchor #nowhere',
    'README.md:13: bench/RESULTS.md#figures: bench/RESULTS.md is not in the package',
    'README.md:14: lib/x.js#L1: lib/x.js is no Markdown page, so it has no #L1',
    'README.md:14: /etc/passwd: an absolute path, which leads nowhere in an installed copy',
    'README.md:14: ../elsewhere.md: leads outside the package',
    'README.md:15: gone.html: gone.html is not in the package',
    'README.md:17: docs/missing.md: docs/missing.md is not in the package',
    'docs/a.md:6: ../CONTRIBUTING.md: CONTRIBUTING.md is not in the package',
  ]);
});

// The files npm pack takes from this checkout (its prepack step, the
// prebuilds, adds none of the pages).
function packedFiles() {
  const env = Object.fromEntries(Object.entries(process.env).filter(([name]) => !/^npm_/i.test(name)));
  const result = spawnSync('npm', ['pack', '--dry-run', '--json', '--ignore-scripts'], { cwd: root, env, encoding: 'utf8' });
  assert.equal(result.status, 0, result.stderr);
  return JSON.parse(result.stdout)[0].files.map(({ path: file }) => file);
}

test('the pages npm pack would ship from this checkout link only to what it ships', () => {
  const files = packedFiles();
  assert.ok(files.includes('README.md') && files.includes('docs/api.md'), `packed: ${files}`);
  assert.deepEqual(deadLinks(root, files), []);
});
