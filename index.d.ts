// Type declarations for lumerack-mpv. The reference, one section per call,
// is docs/api.md, which ships in the package.

/** What `new MpvPlayer(options)` reads, once. See docs/api.md#new-mpvplayeroptions */
export interface MpvPlayerOptions {
  /** Called on the JavaScript thread with no arguments once per burst of libmpv events; read state with `getProperty`. See docs/api.md#onevent */
  onEvent: () => void;
}

/** A libmpv player drawing into a child window of a native host window; no close method, the collector destroys it. See docs/api.md */
export class MpvPlayer {
  /** A player not yet attached; throws TypeError without options, Error when `onEvent` is not a function. See docs/api.md#new-mpvplayeroptions */
  constructor(options: MpvPlayerOptions);

  /**
   * Makes the video window over the rectangle (device pixels; leave values out from the end, never `undefined`) and starts libmpv; false when refused.
   * See docs/api.md#attachhandle-x-y-width-height--boolean
   */
  attach(
    handle: Buffer,
    ...rectangle:
      | []
      | [x: number]
      | [x: number, y: number]
      | [x: number, y: number, width: number]
      | [x: number, y: number, width: number, height: number]
  ): boolean;

  /** Moves and sizes the video window; all four values, device pixels. See docs/api.md#resizex-y-width-height--null */
  resize(x: number, y: number, width: number, height: number): null;

  /** Queues an mpv command, each word through `String()`; returns libmpv's status. Never pass renderer text. See docs/api.md#commandwords--number */
  command(...words: unknown[]): number;

  /** Sets an mpv property (before `attach`, an option) from text; returns libmpv's status. See docs/api.md#setpropertyname-value--number */
  setProperty(name: unknown, value: unknown): number;

  /** An mpv property as text, or null. See docs/api.md#getpropertyname--string--null--getrawpropertyname--string--null */
  getProperty(name: unknown): string | null;

  /** Exactly what `getProperty` answers: that already reads libmpv's raw string, the only other form being for display. See docs/api.md#getpropertyname--string--null--getrawpropertyname--string--null */
  getRawProperty(name: unknown): string | null;
}
