'use strict';
// The JavaScript blocks of the project's Markdown pages, as a reader would
// copy them: fenced with ```js or ```javascript, also indented under a list
// item (the fence's indentation is taken off every line). A block that
// cannot run under Node here carries, on the line right above its fence,
//
//   <!-- not runnable here: why -->
//
// and the reason is required: a marker without one is an error, not a
// licence to skip. CONTRIBUTING.md states the convention for authors.
const fs = require('node:fs');
const path = require('node:path');

// A fence is three backticks or more; a block closes at a fence at least
// as long as the one that opened it, so a ````md block can show a ```js one.
const FENCE = /^(\s*)(`{3,})\s*([^\s`]*)/;
const CLOSING_FENCE = /^\s*(`{3,})\s*$/;
const MARKER = /^\s*<!--\s*not runnable here\b\s*:?(.*?)-->\s*$/;
const JAVASCRIPT = new Set(['js', 'javascript']);

// [{ line, code, runnable, reason }] for one page's text; `line` is the
// opening fence's, counted from 1. `reason` is null for a runnable block,
// and '' for a marker that gives none.
function javascriptBlocks(markdown) {
  const lines = markdown.split('\n');
  const blocks = [];
  for (let i = 0; i < lines.length; i++) {
    const opening = FENCE.exec(lines[i]);
    if (!opening) continue;
    const [, indent, fence, language] = opening;
    const closes = (line) => (CLOSING_FENCE.exec(line)?.[1].length ?? 0) >= fence.length;
    const start = i;
    const body = [];
    for (i++; i < lines.length && !closes(lines[i]); i++) {
      body.push(lines[i].startsWith(indent) ? lines[i].slice(indent.length) : lines[i].trimStart());
    }
    if (i === lines.length) throw new Error(`line ${start + 1}: a code block that is never closed`);
    if (!JAVASCRIPT.has(language.toLowerCase())) continue;
    const marker = start > 0 ? MARKER.exec(lines[start - 1]) : null;
    blocks.push({ line: start + 1, code: `${body.join('\n')}\n`, runnable: !marker, reason: marker ? marker[1].trim() : null });
  }
  return blocks;
}

// The pages whose examples the tests run: the README and docs/*.md.
function documentationPages(root) {
  const docs = path.join(root, 'docs');
  const pages = fs.readdirSync(docs).filter((name) => name.endsWith('.md')).sort().map((name) => path.join('docs', name));
  return ['README.md', ...pages];
}

module.exports = { javascriptBlocks, documentationPages };
