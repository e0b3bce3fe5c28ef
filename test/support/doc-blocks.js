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

// A page split at its fences: { blocks, prose }. A block is
// { line, language, body, above }: `line` is its opening fence's, counted
// from 1, `body` its lines with the fence's indentation taken off, `above`
// the line right above the fence. `prose` holds every line outside a
// block, as { line, text }.
function fencedBlocks(markdown) {
  const lines = markdown.split('\n');
  const blocks = [];
  const prose = [];
  for (let i = 0; i < lines.length; i++) {
    const opening = FENCE.exec(lines[i]);
    if (!opening) {
      prose.push({ line: i + 1, text: lines[i] });
      continue;
    }
    const [, indent, fence, language] = opening;
    const closes = (line) => (CLOSING_FENCE.exec(line)?.[1].length ?? 0) >= fence.length;
    const start = i;
    const body = [];
    for (i++; i < lines.length && !closes(lines[i]); i++) {
      body.push(lines[i].startsWith(indent) ? lines[i].slice(indent.length) : lines[i].trimStart());
    }
    if (i === lines.length) throw new Error(`line ${start + 1}: a code block that is never closed`);
    blocks.push({ line: start + 1, language, body, above: start > 0 ? lines[start - 1] : '' });
  }
  return { blocks, prose };
}

// [{ line, code, runnable, reason }] for one page's text; `line` is the
// opening fence's, counted from 1. `reason` is null for a runnable block,
// and '' for a marker that gives none.
function javascriptBlocks(markdown) {
  return fencedBlocks(markdown).blocks.filter(({ language }) => JAVASCRIPT.has(language.toLowerCase())).map(({ line, body, above }) => {
    const marker = MARKER.exec(above);
    return { line, code: `${body.join('\n')}\n`, runnable: !marker, reason: marker ? marker[1].trim() : null };
  });
}

// The pages whose examples the tests run: the README and docs/*.md.
function documentationPages(root) {
  const docs = path.join(root, 'docs');
  const pages = fs.readdirSync(docs).filter((name) => name.endsWith('.md')).sort().map((name) => path.join('docs', name));
  return ['README.md', ...pages];
}

module.exports = { fencedBlocks, javascriptBlocks, documentationPages };
