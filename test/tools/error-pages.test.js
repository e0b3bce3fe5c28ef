'use strict';
// Each load error of the package, and each problem a self-check reports,
// ends with the section of docs/troubleshooting.md that explains it: every
// section it names must be a heading of that page, as GitHub makes its
// anchors, and the page must ship in the package.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { root } = require('../../testkit/paths');
const { PAGE } = require('../../lib/read_more');
const { anchorsOf } = require('../support/markdown-links');

function anchorsNamedIn(dir) {
  return fs.readdirSync(dir).filter((name) => name.endsWith('.js'))
    .flatMap((name) => [...fs.readFileSync(path.join(dir, name), 'utf8').matchAll(/(?:readMore|seeDocs)\('([^']+)'\)/g)]
      .map(([, anchor]) => ({ file: path.join(path.basename(dir), name), anchor })));
}

test('every section a load error or a self-check problem names is a heading of docs/troubleshooting.md', () => {
  const page = fs.readFileSync(path.join(root, 'docs', 'troubleshooting.md'), 'utf8');
  const anchors = anchorsOf(page);
  const named = [...anchorsNamedIn(path.join(root, 'lib')), ...anchorsNamedIn(path.join(root, 'install'))];
  assert.ok(named.some(({ file }) => file.includes('load')), 'the load errors name their sections');
  assert.ok(named.some(({ file }) => file.includes('self_check')), 'the self-check problems name their sections');
  for (const { file, anchor } of named) assert.ok(anchors.has(anchor), `${file}: #${anchor} is no heading of docs/troubleshooting.md`);
});

test("the page the line names is this copy's own, and package.json's files ship it", () => {
  assert.equal(PAGE, path.join(root, 'docs', 'troubleshooting.md'));
  assert.ok(fs.existsSync(PAGE));
  const { files } = JSON.parse(fs.readFileSync(path.join(root, 'package.json'), 'utf8'));
  assert.ok(files.includes('docs/'), 'docs/ is in package.json files');
});
