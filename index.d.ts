// Type declarations for lumerack-mpv.

/** What `new MpvPlayer(options)` reads: `onEvent`, once, at construction. */
export interface MpvPlayerOptions {
  /**
   * Called on the JavaScript thread, with no arguments, whenever libmpv has
   * queued events for this player. The events themselves are dropped: any
   * number of them (a whole burst) gives one call, and the handler reads
   * whatever state it shows with `getProperty`. Replacing `options.onEvent`
   * later changes nothing; the function given here is the one called.
   *
   * The player holds this function strongly. If it refers to the player
   * (a closure over a `player` variable), that variable keeps the player
   * alive: set it to null when you are done with the player.
   */
  onEvent: () => void;
}

/**
 * A libmpv player that draws into a child window of a native host window.
 *
 * A live player keeps the host's event loop running. There is no close
 * method: drop every reference to the player and the garbage collector
 * destroys it, which terminates libmpv and destroys its child window.
 */
export class MpvPlayer {
  /**
   * Creates a player with an mpv handle that is not yet initialised.
   * @throws TypeError when `options` is missing, `undefined` or `null`.
   * @throws Error when `options.onEvent` is not a function.
   */
  constructor(options: MpvPlayerOptions);

  /**
   * Embeds the video in the host window. Creates a child window over the
   * rectangle (in pixels, from the upper-left corner of the host window's
   * client area), gives it to libmpv, initialises libmpv with the add-on's
   * fixed options and starts event notifications.
   *
   * @param handle The host window's native handle in the first 8 bytes,
   *   little-endian: what Electron's `getNativeWindowHandle()` returns
   *   (an HWND on Windows, an X11 window id on Linux).
   * @param x Defaults to 0. Fractions are truncated.
   * @param y Defaults to 0.
   * @param width Defaults to 640.
   * @param height Defaults to 480.
   * @returns true when the video window exists and libmpv is initialised;
   *   false when the player has no mpv handle, the handle is not a Buffer of
   *   at least 8 bytes, no window could be made in it, libmpv failed to
   *   initialise, or libmpv was already initialised by an earlier `attach`
   *   (the new child window is then made and given to libmpv all the same).
   * @throws TypeError when a rectangle value is not a number; the value
   *   counts as 0 and the rest of the call still happens.
   */
  attach(handle: Buffer, x?: number, y?: number, width?: number, height?: number): boolean;

  /**
   * Moves and sizes the video window. Needs all four values; does nothing
   * before a successful `attach` or with fewer arguments.
   * @throws TypeError when a value is not a number (it counts as 0).
   */
  resize(x: number, y: number, width: number, height: number): null;

  /**
   * Queues an mpv command, one word per argument, each converted to text
   * (`String(word)`). It runs asynchronously; its end reaches you only as
   * an `onEvent()` call.
   * @example player.command('loadfile', '/videos/clip.mp4')
   * @returns libmpv's status: 0 or more when the command was queued, a
   *   negative mpv error code when it was refused; -1 when the player has no
   *   mpv handle; -4 (invalid parameter) when a word contains a NUL
   *   character, which libmpv would otherwise silently cut at.
   */
  command(...words: unknown[]): number;

  /**
   * Sets an mpv property (or, before `attach`, an option) from text.
   * @example player.setProperty('pause', 'yes')
   * @returns libmpv's status; -1 with fewer than two arguments or no mpv
   *   handle; -4 when the name or value contains a NUL character.
   */
  setProperty(name: unknown, value: unknown): number;

  /**
   * Reads an mpv property as text (`time-pos`, `duration`, `pause`, ...).
   * @returns the value, `''` for an empty one; null when libmpv has no
   *   value (an unknown name, no file loaded, not yet attached), when the
   *   player has no mpv handle, or when the name contains a NUL character.
   */
  getProperty(name: unknown): string | null;

  /** Exactly what `getProperty` returns for the same name. */
  getRawProperty(name: unknown): string | null;
}
