'use strict';
// Running the tests under AddressSanitizer and UndefinedBehaviorSanitizer.
//
// Node itself is not instrumented, only our binaries (the add-on, the libmpv
// double, the test helper) are. Their sanitizer runtimes must still be the
// first libraries of every test process, so they are preloaded into it.
//
// Leak detection stays off: Node and V8 leave memory behind at exit by
// design, and LeakSanitizer cannot be told to report only leaks that our
// code made (a suppression matches any frame of the stack, and every stack
// of ours runs through Node). valgrind checks our leaks instead
// (scripts/test-valgrind.js).
//
// Each AddressSanitizer report goes to a file of its own in a directory of
// the build, and the run fails when any file is there at the end: a test
// that spawns a process and only checks its exit status would otherwise
// hide a report that process printed. gcc's libubsan, loaded beside
// libasan, ignores log_path and always prints to stderr; what makes its
// reports fail the run is that the process stops with status 1 at the
// first one (halt_on_error, and -fno-sanitize-recover in the build).
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

// The runtime that gcc linked our binaries against; gcc prints the bare
// name back when it has no such file.
function gccRuntime(name) {
  const file = execFileSync('gcc', [`-print-file-name=${name}`], { encoding: 'utf8' }).trim();
  if (!path.isAbsolute(file) || !fs.existsSync(file)) {
    throw new Error(`gcc has no ${name}: install gcc's sanitizer runtimes (libasan8, libubsan1)`);
  }
  return fs.realpathSync(file);
}

// An empty directory for this run's reports.
function reportDirectory(buildOutput) {
  const dir = path.join(buildOutput, 'sanitizer-reports');
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(dir, { recursive: true });
  return dir;
}

const joinOptions = (options) => Object.entries(options).map(([key, value]) => `${key}=${value}`).join(':');

function environment(reports) {
  return {
    LD_PRELOAD: [gccRuntime('libasan.so'), gccRuntime('libubsan.so')].join(' '),
    ASAN_OPTIONS: joinOptions({
      detect_leaks: 0,
      halt_on_error: 1,
      abort_on_error: 0,
      strict_string_checks: 1,
      check_initialization_order: 1,
      log_path: path.join(reports, 'asan'),
    }),
    UBSAN_OPTIONS: joinOptions({
      halt_on_error: 1,
      print_stacktrace: 1,
    }),
  };
}

// Prints every report and returns how many there were.
function printReports(reports) {
  const files = fs.readdirSync(reports).filter((name) => fs.statSync(path.join(reports, name)).size > 0).sort();
  for (const name of files) {
    console.error(`\n==== sanitizer report ${name} ====`);
    console.error(fs.readFileSync(path.join(reports, name), 'utf8'));
  }
  if (files.length > 0) console.error(`${files.length} sanitizer report(s) in ${reports}`);
  return files.length;
}

module.exports = { environment, reportDirectory, printReports, gccRuntime };
