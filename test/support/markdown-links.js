'use strict';
// The links of Markdown pages and the anchors of their headings, as GitHub
// renders them, to check that a set of pages (a package as it ships) links
// only to what it holds. Fenced code blocks and code spans hold no links.
// Headings are ATX headings ("## Title"); the pages use no other kind.
const fs = require('node:fs');
const path = require('node:path');
const { fencedBlocks } = require('./doc-blocks');

const HEADING = /^ {0,3}(#{1,6})[ \t]+(.*?)(?:[ \t]+#+)?[ \t]*$/;
// [text](destination "title") and ![alt](destination); the destination in
// angle brackets or up to the first space or closing parenthesis.
const INLINE_LINK = /!?\[(?:[^\][]|\[[^\]]*\])*\]\(\s*(<[^>]*>|[^)\s]*)(?:\s+(?:"[^"]*"|'[^']*'|\([^)]*\)))?\s*\)/g;
const REFERENCE_DEFINITION = /^ {0,3}\[[^\]]+\]:\s*(<[^>]*>|\S+)/;
const HTML_LINK = /<(?:a|img)\b[^>]*?\b(?:href|src)\s*=\s*(?:"([^"]*)"|'([^']*)')/gi;
// A code span: a run of backticks up to the next run of the same length.
const CODE_SPAN = /(`+)(?!`)[\s\S]*?(?<!`)\1(?!`)/g;
const SCHEME = /^[a-z][a-z0-9+.-]*:/i;

// A heading's anchor as GitHub makes it: from the text as rendered (a link
// shows its text), lower case, punctuation but hyphens and underscores
// dropped, each space a hyphen.
function anchorOf(heading) {
  const text = heading.replace(/!?\[((?:[^\][]|\[[^\]]*\])*)\]\([^)]*\)/g, '$1');
  return text.trim().toLowerCase().replace(/[^\p{L}\p{M}\p{N}\-_ ]/gu, '').replace(/ /g, '-');
}

// The anchors of a page's headings. A heading met again gets -1, -2, … as
// on GitHub.
function anchorsOf(markdown) {
  const anchors = new Set();
  const seen = new Map();
  for (const { text } of fencedBlocks(markdown).prose) {
    const heading = HEADING.exec(text);
    if (!heading) continue;
    const anchor = anchorOf(heading[2]);
    const count = seen.get(anchor) ?? 0;
    seen.set(anchor, count + 1);
    anchors.add(count === 0 ? anchor : `${anchor}-${count}`);
  }
  return anchors;
}

// [{ line, target }]: every link destination of a page, absolute ones too.
function linksOf(markdown) {
  const links = [];
  for (const { line, text } of fencedBlocks(markdown).prose) {
    const prose = text.replace(CODE_SPAN, (span) => ' '.repeat(span.length));
    const definition = REFERENCE_DEFINITION.exec(prose);
    const targets = definition ? [definition[1]] : [...prose.matchAll(INLINE_LINK)].map((match) => match[1]);
    targets.push(...[...prose.matchAll(HTML_LINK)].map((match) => match[1] ?? match[2]));
    for (const target of targets) links.push({ line, target: target.replace(/^<(.*)>$/, '$1') });
  }
  return links;
}

// What is wrong with each link of a package's Markdown pages that leads to
// no file or heading it holds, one line each. `files` lists the package's
// files as paths relative to `root`, where they are read; its pages are
// those that end in .md. Followed: a link to a page's own heading
// (#anchor), to a file or folder by a relative path, and to a heading of
// another page (page.md#anchor). Links with a scheme (https:, mailto:)
// lead outside and are not followed.
function deadLinks(root, files) {
  const held = new Set(files.map((file) => file.split(path.sep).join('/')));
  const holds = (file) => held.has(file) || [...held].some((other) => other.startsWith(`${file}/`));
  const anchorsOfPage = new Map();
  const anchorsIn = (page) => {
    if (!anchorsOfPage.has(page)) anchorsOfPage.set(page, anchorsOf(fs.readFileSync(path.join(root, page), 'utf8')));
    return anchorsOfPage.get(page);
  };
  const problems = [];
  for (const page of [...held].filter((file) => file.endsWith('.md')).sort()) {
    for (const { line, target } of linksOf(fs.readFileSync(path.join(root, page), 'utf8'))) {
      if (SCHEME.test(target)) continue;
      const problem = linkProblem(page, target, holds, anchorsIn);
      if (problem) problems.push(`${page}:${line}: ${target}: ${problem}`);
    }
  }
  return problems;
}

function linkProblem(page, target, holds, anchorsIn) {
  const hash = target.indexOf('#');
  const pathPart = (hash < 0 ? target : target.slice(0, hash)).replace(/\?.*$/, '');
  const anchor = hash < 0 ? null : decodeURIComponent(target.slice(hash + 1));
  if (pathPart.startsWith('/')) return 'an absolute path, which leads nowhere in an installed copy';
  const file = pathPart === '' ? page : path.posix.normalize(path.posix.join(path.posix.dirname(page), decodeURI(pathPart))).replace(/\/$/, '');
  if (file === '..' || file.startsWith('../')) return 'leads outside the package';
  if (!holds(file)) return `${file} is not in the package`;
  if (anchor === null) return null;
  if (!file.endsWith('.md')) return `${file} is no Markdown page, so it has no #${anchor}`;
  return anchorsIn(file).has(anchor) ? null : `no heading of ${file} has the anchor #${anchor}`;
}

module.exports = { anchorOf, anchorsOf, linksOf, deadLinks };
