// lumerack-mpv/self-check as an app uses it, checked against
// self-check.d.ts with index.d.ts (test/tools/types.test.js); each line
// marked @ts-expect-error is misuse the declarations must reject.
import { selfCheck, formatReport, SelfCheckReport } from 'lumerack-mpv/self-check';

declare const handle: Buffer;
declare function paste(text: string): void;

async function check(): Promise<void> {
  const report: SelfCheckReport = await selfCheck(handle, { x: 0, y: 0, width: 640, height: 360 });
  await selfCheck(handle, { x: 0, y: 0, width: 640, height: 360 }, { seconds: 5, properties: { 'audio-exclusive': 'no', volume: 50, mute: false } });
  await selfCheck(handle, { x: 10, y: 20, width: 320, height: 180 }, { source: 'C:\\Videos\\sample-ac3.mkv' });
  paste(formatReport(report));

  const path: string | null = report.libmpv.path;
  const firstFrame: number | null = report.video.firstFrameMs;
  const mode: 'exclusive' | 'shared' | 'none' = report.audio.mode;
  const problems: string[] = report.problems;
  const longest: number | null = report.calls.longestMs.open;
  void [path, firstFrame, mode, problems, longest];

  // Misuse that the declarations reject.

  // @ts-expect-error the rectangle is an object, not attach's four numbers
  await selfCheck(handle, 0, 0, 640, 360);
  // @ts-expect-error the handle is a Buffer, not a window id
  await selfCheck(0x400001, { x: 0, y: 0, width: 640, height: 360 });
  // @ts-expect-error the rectangle needs all four values
  await selfCheck(handle, { width: 640, height: 360 });
  // @ts-expect-error property values are text, numbers or flags
  await selfCheck(handle, { x: 0, y: 0, width: 640, height: 360 }, { properties: { vf: ['scale'] } });
  // @ts-expect-error an option it does not take
  await selfCheck(handle, { x: 0, y: 0, width: 640, height: 360 }, { timeout: 5 });
  // @ts-expect-error the mode is one of three words
  const wrong: 'exclusive' | 'shared' = report.audio.mode;
  // @ts-expect-error formatReport takes the report, not its text
  formatReport(JSON.stringify(report));
  void wrong;
}
void check;
