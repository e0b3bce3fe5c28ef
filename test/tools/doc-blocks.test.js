'use strict';
// How test/x11/doc-examples.test.js finds the examples in the Markdown pages
// and tells the runnable ones from those marked as not runnable here.
const test = require('node:test');
const assert = require('node:assert/strict');
const { javascriptBlocks } = require('../support/doc-blocks');

const PAGE = [
  '# A page',
  '',
  '```js',
  "const a = require('lumerack-mpv');",
  '```',
  '',
  '```javascript',
  'b();',
  '```',
  '',
  '```sh',
  'npm test',
  '```',
  '',
  '- **In a list item:**',
  '',
  '  ```js',
  '  if (c) {',
  '    d();',
  '  }',
  '  ```',
  '',
  '<!-- not runnable here: an Electron main process -->',
  '```js',
  "require('electron');",
  '```',
  '',
  '<!-- not runnable here -->',
  '```js',
  'e();',
  '```',
  '',
  '<!-- not runnable here: -->',
  '```js',
  'f();',
  '```',
  '',
  '<!-- not runnable here: a marker one blank line away marks nothing -->',
  '',
  '```js',
  'g();',
  '```',
  '',
  '````md',
  'A page that shows a block:',
  '```js',
  'h();',
  '```',
  '````',
].join('\n');

test('every js and javascript block is found, with the line of its fence, and other languages are not', () => {
  const blocks = javascriptBlocks(PAGE);
  assert.deepEqual(
    blocks.map(({ line, code, runnable, reason }) => ({ line, code, runnable, reason })),
    [
      { line: 3, code: "const a = require('lumerack-mpv');\n", runnable: true, reason: null },
      { line: 7, code: 'b();\n', runnable: true, reason: null },
      // The fence's indentation comes off; the code's own stays.
      { line: 17, code: 'if (c) {\n  d();\n}\n', runnable: true, reason: null },
      { line: 24, code: "require('electron');\n", runnable: false, reason: 'an Electron main process' },
      // A marker without a reason is kept as one, with an empty reason: the
      // examples test fails it.
      { line: 29, code: 'e();\n', runnable: false, reason: '' },
      { line: 34, code: 'f();\n', runnable: false, reason: '' },
      { line: 40, code: 'g();\n', runnable: true, reason: null },
    ],
  );
});

test('a code block that is never closed is an error, not the end of the page', () => {
  assert.throws(() => javascriptBlocks('# Page\n\n```js\nconst a = 1;\n'), /line 3: a code block that is never closed/);
});
