// Type declarations for lumerack-mpv/self-check. What each field means:
// docs/troubleshooting.md#when-a-user-reports-a-problem-what-to-ask-for,
// which ships in the package.

/** The rectangle of the window's client area the check plays in, in device pixels, as `attach` takes it. */
export interface SelfCheckRect {
  x: number;
  y: number;
  /** 1 or more. */
  width: number;
  /** 1 or more. */
  height: number;
}

export interface SelfCheckOptions {
  /** How long the pattern plays once its first frame shows: 1 to 60 s, 3 by default. */
  seconds?: number;
  /** mpv properties the app sets on its own players after `attach`, set on the check's player the same way; all but force-window, which the check keeps at yes (a RangeError). */
  properties?: Record<string, string | number | boolean>;
  /** A file or URL of the app's own to play instead of the test pattern; never text from a renderer. */
  source?: string;
}

/** What the check read, as plain JSON. A value libmpv did not give is null. */
export interface SelfCheckReport {
  /** This package's version. */
  lumerackMpv: string;
  platform: { os: string; arch: string; release: string };
  host: { node: string; electron: string | null; chrome: string | null; napi: string | null };
  libmpv: {
    /** The libmpv file the add-on loaded. */
    path: string | null;
    /** libmpv's mpv-version, "mpv 0.40.0" say. */
    mpvVersion: string | null;
    ffmpegVersion: string | null;
  };
  video: {
    attached: boolean;
    vo: string | null;
    gpuApi: string | null;
    /** current-gpu-context: mpv 0.38 and newer. */
    gpuContext: string | null;
    /** video-format: "rawvideo" or "wrapped_avframe" for the pattern. */
    codec: string | null;
    hwdec: { asked: string | null; current: string | null };
    /** From loadfile until time-pos first read above 0; null when no frame came. */
    firstFrameMs: number | null;
    droppedFrames: number | null;
    decoderDroppedFrames: number | null;
    width: number | null;
    height: number | null;
  };
  audio: {
    /** current-ao: null when no audio output opened. */
    ao: string | null;
    device: string | null;
    devices: string[];
    mode: 'exclusive' | 'shared' | 'none';
    exclusiveAsked: boolean;
    spdif: { asked: string | null; taken: boolean };
    codec: string | null;
    format: string | null;
  };
  calls: {
    attachMs: number | null;
    /** The median of the getProperty calls timed while the pattern played. */
    getPropertyUs: number | null;
    reads: number;
    /** The longest single call from attach to the first frame, and around stop. */
    longestMs: { open: number | null; stop: number | null };
  };
  check: {
    seconds: number;
    source: 'test pattern' | "the app's own";
    properties: Record<string, string>;
    rect: SelfCheckRect;
    ms: number | null;
    /** Whether the audio device was given back within a second of stop. */
    released: boolean;
  };
  /** A plain sentence for each thing that looks wrong, each naming its section of docs/troubleshooting.md. */
  problems: string[];
}

/**
 * Plays a test pattern with a tone in the window for a few seconds, gives the devices back, lets its player go and
 * resolves to the report. Throws a TypeError or RangeError at the call for bad arguments, and for nothing it finds.
 * See docs/troubleshooting.md#when-a-user-reports-a-problem-what-to-ask-for
 */
export function selfCheck(handle: Buffer, rect: SelfCheckRect, options?: SelfCheckOptions): Promise<SelfCheckReport>;

/** The text a user pastes into a bug report. */
export function formatReport(report: SelfCheckReport): string;
