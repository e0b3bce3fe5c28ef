'use strict';
// The verdict on a `node --test` run from what it printed, not from its exit
// status alone: under Wine a Windows process's status is not always its own
// (docs/testing.md, "A Windows child proves its own end"), so a run passes
// only when its TAP summary is there and says so.

// The counts of the TAP reporter's closing lines ("# tests 12", "# fail 0",
// ...), or null when the output has no summary (the run did not get to the
// end).
function tapSummary(output) {
  const counts = {};
  for (const line of output.split('\n')) {
    const match = /^# (tests|suites|pass|fail|cancelled|skipped|todo) (\d+)$/.exec(line.trim());
    if (match) counts[match[1]] = Number(match[2]);
  }
  const names = ['tests', 'pass', 'fail', 'cancelled', 'skipped', 'todo'];
  return names.every((name) => name in counts) ? counts : null;
}

// The test files that reported no test of their own. The runner counts a
// file whose process ended with status 0 before it reported any test as one
// passing test, shown under the file's own name with nothing beneath it;
// under Wine that is also what a file whose process failed can look like.
function filesWithoutTests(output) {
  const silent = [];
  let nested = false;
  for (const line of output.split('\n')) {
    if (/^\s+(not )?ok \d+ - /.test(line)) nested = true;
    const result = /^(?:not )?ok \d+ - (.+\.js)$/.exec(line.trimEnd());
    if (result) {
      if (!nested) silent.push(result[1]);
      nested = false;
    } else if (/^# Subtest: /.test(line)) {
      nested = false;
    }
  }
  return silent;
}

// Why a run failed, or null when it passed: status 0, a summary, at least
// one test, none failed or cancelled, every test accounted for, and every
// file's own tests reported.
function runFailure(status, output) {
  const summary = tapSummary(output);
  if (summary === null) return `no test summary in its output (exit ${status})`;
  const silent = filesWithoutTests(output);
  if (silent.length > 0) return `no test reported by ${silent.join(', ')}`;
  const { tests, pass, fail, cancelled, skipped, todo } = summary;
  const counts = `${tests} tests, ${pass} passed, ${fail} failed, ${cancelled} cancelled, ${skipped} skipped, ${todo} todo`;
  if (status !== 0) return `exit ${status} (${counts})`;
  if (tests === 0) return 'no tests ran';
  if (fail !== 0 || cancelled !== 0) return counts;
  if (pass + skipped + todo !== tests) return `the counts do not add up (${counts})`;
  return null;
}

module.exports = { tapSummary, filesWithoutTests, runFailure };
