'use strict';
// How a test tells how a child process ended. Under Wine a Windows
// process's exit status is not always its own: Wine 10 reported 0 for a
// program that returned 3 while detached threads were still ending
// (libmpv's script threads are detached), in 6 of 50 runs with libmpv and
// 24 of 100 with 8 plain threads (docs/testing.md, "A Windows child proves
// its own end"). So every child prints the code its Node.js process ends
// with (exit-line.js, preloaded), and a 0 from the platform counts only
// with that line beside it.
const path = require('node:path');

const EXIT_LINE = '-- test child exits with code ';

// The node arguments that make a child print its exit line.
const EXIT_LINE_ARGS = Object.freeze(['--require', path.join(__dirname, 'exit-line.js')]);

// The status a test believes, from what the platform reported (`status`,
// `signal`) and what the child printed (`stdout`), which is returned
// without the exit line:
// - ended by a signal: null, as the platform reports it;
// - a non-zero status: the platform's, which Wine does not make up (a
//   child whose Node.js ended cleanly and that then crashed lands here);
// - 0 with an exit line: the code the line gives;
// - 0 without one, on Windows: null, for the child ended below Node
//   (a crash, an exit from native code) and nothing proves it ended well;
//   elsewhere 0.
function childStatus({ status, signal, stdout = '' }, platform = process.platform) {
  const lines = stdout.split('\n');
  const exitLines = lines.filter((line) => line.startsWith(EXIT_LINE));
  const exitCode = exitLines.length === 0 ? null : Number(exitLines[exitLines.length - 1].slice(EXIT_LINE.length));
  const rest = lines.filter((line) => !line.startsWith(EXIT_LINE)).join('\n');
  let believed;
  if (status === null) believed = null;
  else if (status !== 0) believed = status;
  else if (exitCode !== null) believed = exitCode;
  else believed = platform === 'win32' ? null : 0;
  return { status: believed, platformStatus: status, signal, exitCode, stdout: rest };
}

module.exports = { EXIT_LINE, EXIT_LINE_ARGS, childStatus };
