'use strict';
// A self-check's report against what a test knows of the machine it ran
// on: the same checks on X11 with Debian's libmpv and under Wine with the
// project's DLL.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { root } = require('../../testkit/paths');
const { formatReport } = require('../../lib/self_check_report');
const { READS } = require('../../lib/self_check_run');

const PAGE = fs.readFileSync(path.join(root, 'docs', 'troubleshooting.md'), 'utf8');
// GitHub's anchor for a heading, as test/tools/error-pages.test.js makes it.
const anchorOf = (heading) => heading.trim().toLowerCase().replace(/[^\p{L}\p{N}\- ]/gu, '').replace(/ /g, '-');
const ANCHORS = new Set(PAGE.split('\n').filter((line) => /^#{1,6} /.test(line)).map((line) => anchorOf(line.replace(/^#+ /, ''))));

// The sections of docs/troubleshooting.md the report's problems name, in order.
function problemSections(report) {
  return report.problems.map((problem) => {
    const match = / See docs\/troubleshooting\.md#([a-z0-9-]+) in the lumerack-mpv package\.$/.exec(problem);
    assert.ok(match, `a problem that names no section of docs/troubleshooting.md: ${problem}`);
    assert.ok(ANCHORS.has(match[1]), `#${match[1]} is no heading of docs/troubleshooting.md`);
    return match[1];
  });
}

const samePath = (a, b) => (process.platform === 'win32' ? a.toLowerCase() === b.toLowerCase() : a === b);

// `known`: { libmpvPath, mpvVersion, ffmpegVersion, gpuApi, gpuContext?
// (a name, null, or a pattern of names),
// hwdec: { asked, current? } }, what the test knows without asking the
// report. Returns the sections its problems name.
function checkReport(report, known) {
  assert.deepEqual(JSON.parse(JSON.stringify(report)), report, 'the report is plain JSON');
  assert.equal(report.platform.os, process.platform);
  assert.equal(report.host.node, process.versions.node);
  assert.ok(samePath(report.libmpv.path ?? '', known.libmpvPath), `libmpv.path ${report.libmpv.path}, the test knows ${known.libmpvPath}`);
  assert.match(report.libmpv.mpvVersion, new RegExp(`^mpv v?${known.mpvVersion.replace(/\./g, '\\.')}\\b`));
  assert.ok(report.libmpv.ffmpegVersion.startsWith(known.ffmpegVersion), `ffmpegVersion ${report.libmpv.ffmpegVersion}, the test knows ${known.ffmpegVersion}`);

  const { video, audio, calls, check } = report;
  assert.equal(video.attached, true);
  assert.equal(video.vo, 'gpu-next');
  assert.equal(video.gpuApi, known.gpuApi);
  if (known.gpuContext instanceof RegExp) assert.match(video.gpuContext ?? '', known.gpuContext);
  else if (known.gpuContext !== undefined) assert.equal(video.gpuContext, known.gpuContext);
  assert.equal(video.hwdec.asked, known.hwdec.asked);
  if (known.hwdec.current !== undefined) assert.equal(video.hwdec.current, known.hwdec.current);
  assert.ok(video.firstFrameMs > 0 && Number.isFinite(video.firstFrameMs), `firstFrameMs ${video.firstFrameMs}`);
  for (const dropped of [video.droppedFrames, video.decoderDroppedFrames]) assert.ok(Number.isInteger(dropped) && dropped >= 0, `dropped ${dropped}`);

  assert.equal(calls.reads, READS, 'getProperty was timed as often as the check says');
  assert.ok(calls.getPropertyUs > 0 && calls.longestMs.open > 0 && calls.longestMs.stop >= 0, JSON.stringify(calls));
  assert.equal(check.released, true, 'stop gave the audio device back');

  // No audio output, and only then: mode none and the problem that says so.
  const sections = problemSections(report);
  assert.equal(audio.mode === 'none', audio.ao === null, `audio ${JSON.stringify(audio)}`);
  assert.equal(sections.includes('no-audio-output'), audio.ao === null || audio.ao === 'null', `audio ${audio.ao}, problems ${sections}`);

  // What a user pastes: every finding and every problem.
  const text = formatReport(report);
  for (const part of [report.libmpv.path, report.libmpv.mpvVersion, `first frame ${video.firstFrameMs} ms`, `mode ${audio.mode}`, ...report.problems]) {
    assert.ok(text.includes(part), `formatReport leaves out ${part}:\n${text}`);
  }
  return sections;
}

module.exports = { checkReport, problemSections };
