'use strict';
// npm run test:valgrind: the test files of test/double/ (the libmpv double's),
// each under valgrind's memcheck, and the processes they start too.
//
//   node scripts/test-valgrind.js [--build-dir DIR] [test files...]
//
// The run fails on any memcheck error that test/valgrind.supp does not
// name, and on any block definitely lost that was allocated by our code
// (the add-on, the double, the test helper). Node's own leaks at exit are
// not ours to fix, so a leak counts only when one of its frames lies in
// one of our binaries; errors count wherever they are.
//
// The double's files only: against the real libmpv, valgrind's slowdown
// starves libmpv's threads and every video test would be about timing.
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { ensureDisplay } = require('./lib/xvfb');
const { build, outputDirOf } = require('./test');
const { root, linux, piecesOf, suites, testFilesIn } = require('../testkit/paths');

function parseArguments(argv) {
  const options = { buildDir: linux.valgrindBuildDir, debugInfo: true, sanitize: false, files: [] };
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--build-dir') options.buildDir = argv[++i];
    else options.files.push(argv[i]);
  }
  return options;
}

function valgrindArguments(reports) {
  return [
    '--tool=memcheck',
    '--trace-children=yes',
    // Only Node's own processes: ffmpeg and the like are not ours.
    `--trace-children-skip=*/ffmpeg,*/ffprobe,*/sh,*/bash`,
    '--leak-check=full',
    '--show-leak-kinds=definite',
    '--errors-for-leak-kinds=none',
    `--suppressions=${path.join(root, 'test', 'valgrind.supp')}`,
    '--num-callers=40',
    '--xml=yes',
    `--xml-file=${path.join(reports, '%p.xml')}`,
  ];
}

// Runs one test file directly (node:test runs it in this process), so that
// valgrind watches the process that loads the add-on. --jitless keeps V8
// from generating machine code, which valgrind would have to translate
// again on every change.
function runFile(file, env, reports) {
  const args = [...valgrindArguments(reports), process.execPath, '--expose-gc', '--jitless', file];
  return new Promise((resolve) => {
    const started = Date.now();
    const child = spawn('valgrind', args, { cwd: root, env, stdio: ['ignore', 'pipe', 'pipe'] });
    let output = '';
    child.stdout.on('data', (chunk) => { output += chunk; });
    child.stderr.on('data', (chunk) => { output += chunk; });
    child.on('error', (error) => resolve({ file, status: 1, output: `cannot run valgrind (apt-get install valgrind): ${error.message}` }));
    child.on('close', (status, signal) => resolve({ file, status: status ?? 1, signal, output, seconds: (Date.now() - started) / 1000 }));
  });
}

async function runAll(files, env, reports, parallel) {
  const results = [];
  const queue = [...files];
  const worker = async () => {
    while (queue.length > 0) {
      const result = await runFile(queue.shift(), env, reports);
      const summary = result.output.split('\n').filter((line) => /^# (pass|fail) /.test(line)).join(', ');
      console.log(`${result.status === 0 ? 'ok' : 'FAILED'} ${result.file} (${result.seconds?.toFixed(0)} s${summary ? `, ${summary}` : ''})`);
      if (result.status !== 0) console.log(result.output);
      results.push(result);
    }
  };
  await Promise.all(Array.from({ length: parallel }, worker));
  return results;
}

// ---- Reading valgrind's XML ----

const tagText = (xml, tag) => (new RegExp(`<${tag}>([\\s\\S]*?)</${tag}>`).exec(xml) || [])[1];
const unescape = (text = '') => text.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&apos;/g, "'").replace(/&amp;/g, '&');

function frames(errorXml) {
  const stack = tagText(errorXml, 'stack') || '';
  return [...stack.matchAll(/<frame>([\s\S]*?)<\/frame>/g)].map(([, frame]) => ({
    obj: unescape(tagText(frame, 'obj')),
    fn: unescape(tagText(frame, 'fn')),
    file: [tagText(frame, 'dir'), tagText(frame, 'file')].filter(Boolean).map(unescape).join('/'),
    line: tagText(frame, 'line'),
  }));
}

function describe(error) {
  const what = unescape(tagText(error.xml, 'text') || tagText(tagText(error.xml, 'xwhat') || '', 'text') || error.kind);
  const stack = error.frames.map((f) => `    ${f.fn || '???'} (${f.file ? `${f.file}:${f.line}` : f.obj})`).join('\n');
  return `  ${error.kind}: ${what}\n${stack}`;
}

// Every error of every process, with whether a frame lies in our binaries.
function readReports(reports, ourBinaries) {
  const errors = [];
  let processes = 0;
  for (const name of fs.readdirSync(reports).filter((n) => n.endsWith('.xml'))) {
    const xml = fs.readFileSync(path.join(reports, name), 'utf8');
    processes++;
    for (const [, body] of xml.matchAll(/<error>([\s\S]*?)<\/error>/g)) {
      const error = { process: name, kind: tagText(body, 'kind'), xml: body, frames: frames(body) };
      error.ours = error.frames.some((f) => ourBinaries.some((binary) => f.obj === binary));
      errors.push(error);
    }
  }
  return { processes, errors };
}

function ourBinaryPaths(outputDir) {
  const { addon, helper, double } = piecesOf(outputDir);
  return [addon, helper, double].map((file) => fs.realpathSync(file));
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  if (build(options) !== 0) process.exit(1);
  const outputDir = outputDirOf(options);
  const reports = path.join(outputDir, 'valgrind-reports');
  fs.rmSync(reports, { recursive: true, force: true });
  fs.mkdirSync(reports, { recursive: true });

  const files = options.files.length > 0 ? options.files : testFilesIn(suites.double);
  const display = await ensureDisplay();
  const env = { ...process.env, DISPLAY: display.display, LUMERACK_TEST_BUILD: outputDir, LUMERACK_UNDER_VALGRIND: '1' };
  const started = Date.now();
  // One file at a time, as scripts/test.js runs them: their host windows
  // share the display, and one laid over another's spoils its pixels.
  const results = await runAll(files, env, reports, 1);
  display.stop();

  const { processes, errors } = readReports(reports, ourBinaryPaths(outputDir));
  const failing = errors.filter((e) => (e.kind.startsWith('Leak_') ? e.kind === 'Leak_DefinitelyLost' && e.ours : true));
  for (const error of failing) console.log(`\n${error.process}\n${describe(error)}`);
  const failedFiles = results.filter((r) => r.status !== 0).length;
  const ignoredLeaks = errors.filter((e) => e.kind.startsWith('Leak_') && !failing.includes(e)).length;
  console.log(`\nvalgrind: ${files.length} files, ${processes} processes, ${((Date.now() - started) / 1000).toFixed(0)} s; ` +
    `${failing.length} errors or leaks of ours, ${ignoredLeaks} leak records of Node's own ignored (${reports})`);
  console.log(`${files.length - failedFiles} passed, ${failedFiles} failed`);
  process.exit(failedFiles > 0 || failing.length > 0 ? 1 : 0);
}

main().catch((error) => {
  console.error(error.stack);
  process.exit(1);
});
