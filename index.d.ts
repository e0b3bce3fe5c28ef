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
   * The player keeps this function on its own object (under a Symbol of
   * the add-on's), not from outside the JavaScript heap, so it may refer to
   * the player (a closure over `const player`): once nothing else refers
   * to the player, the collector destroys it all the same. It is never
   * called after the player's object has been collected, not even for a
   * notification already on its way.
   *
   * An exception thrown here is dropped: Node prints only a DEP0168
   * warning, unless it runs with
   * `--force-node-api-uncaught-exceptions-policy=true` (then it is an
   * uncaught exception). Catch inside the handler.
   */
  onEvent: () => void;
}

/**
 * A libmpv player that draws into a child window of a native host window.
 *
 * A live player keeps the host's event loop running. There is no close
 * method: drop every reference to the player and the garbage collector
 * destroys it, which terminates libmpv and destroys its child window.
 * That happens when the collector gets to it, so give back libmpv's audio
 * device and video output first with `command('stop')` (`quit` gives back
 * neither), while the host window still exists.
 *
 * When the host window is destroyed, libmpv shuts the player down and
 * later commands do nothing: make a new player for a new window.
 */
export class MpvPlayer {
  /**
   * Creates a player with an mpv handle that is not yet initialised.
   * @throws TypeError when `options` is missing, `undefined` or `null`.
   * @throws Error when `options.onEvent` is not a function: a plain
   *   `Error` with the host's own message ("Invalid argument" in Node.js).
   */
  constructor(options: MpvPlayerOptions);

  /**
   * Embeds the video in the host window. Creates a child window over the
   * rectangle (in device pixels, from the upper-left corner of the host
   * window's client area: multiply Electron's logical bounds by the
   * display's scaleFactor), gives it to libmpv, initialises libmpv with the
   * add-on's fixed options and starts event notifications. The fixed
   * options replace values set for the same names before `attach`.
   *
   * The video takes no input: clicks, the wheel and keys over it reach the
   * host window beneath, at the host's coordinates, on Windows and Linux
   * (there through the fixed options `input-cursor=no` and
   * `window-dragging=no`).
   *
   * The rectangle follows the handle: `x`, `y`, `width`, `height`, in
   * that order. Fractions are truncated. A width or height above 16384
   * (the largest that libmpv's renderers draw: Direct3D 11's texture
   * limit) is taken as 16384, a number beyond it included (`2 ** 32`,
   * `Infinity`), which would otherwise lose its high bits; zero, negative
   * sizes and NaN are taken as they are. Only the number of values decides
   * the defaults (x 0, y 0, width 640, height 480): leave out values from
   * the end. An `undefined` in their place is a value that is not a
   * number, so it throws (see below), which is why these are not declared
   * `x?: number`.
   *
   * @param handle The host window's native handle, little-endian: what
   *   Electron's `getNativeWindowHandle()` returns. On Linux, 4 bytes or
   *   more: 4 to 7 bytes are a 32-bit X11 window id (what Electron gives
   *   there), 8 or more a 64-bit one (an id wider than 32 bits names no
   *   window). On Windows, 8 bytes or more: an x64 HWND.
   * @returns true when the video window exists and libmpv is initialised;
   *   false when the player has no mpv handle, the handle is not a Buffer
   *   long enough for the platform, no window could be made in it (the
   *   handle names no window, as under Wayland without Electron's
   *   --ozone-platform=x11), libmpv failed to initialise (the child window
   *   has been made all the same: it stays over the rectangle, `resize`
   *   moves it and the player destroys it), or an earlier `attach`
   *   got as far as initialising libmpv, successfully or not (this one
   *   then changes nothing: the video stays in the first window; libmpv
   *   initialises a player once). Only after a refused handle does another
   *   `attach` try again; otherwise make a new player. On Linux that
   *   includes an X display that could not be reached: a later `attach`
   *   connects again. The X11 root window (or the desktop window on
   *   Windows) is a host like any other.
   * @throws TypeError when a rectangle value is not a number (`undefined`,
   *   `null`, a numeric string): only after the whole call has run with 0
   *   in that value's place. `attach(handle, undefined, 20)` makes the
   *   window at 0, 20 and initialises libmpv, then throws; the player is
   *   attached as if it had returned, so a later `attach` changes nothing.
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

  /**
   * Moves and sizes the video window: the child window that `attach` made,
   * also after an `attach` that returned false because libmpv failed to
   * initialise. Needs all four values, with no defaults. A width or height
   * above 16384 is taken as 16384, as in `attach`. Does nothing, and
   * converts nothing, with fewer than four arguments or while no `attach`
   * has made a window (none has run yet, or its handle was refused or named
   * no window).
   * @throws TypeError when a value is not a number, `undefined` included:
   *   after the window has been moved with 0 in that value's place.
   */
  resize(x: number, y: number, width: number, height: number): null;

  /**
   * Queues an mpv command, one word per argument, each converted to text
   * (`String(word)`). It runs asynchronously; its end reaches you only as
   * an `onEvent()` call. Commands give full control of libmpv (`run`
   * starts programs, `loadfile` opens any path or URL): never pass text
   * from a renderer, a web page or the network without an allow-list.
   * @example player.command('loadfile', '/videos/clip.mp4')
   * @returns libmpv's status: 0 or more when the command was queued, a
   *   negative mpv error code when it was refused; -1 when the player has no
   *   mpv handle; -4 (invalid parameter) when a word contains a NUL
   *   character, which libmpv would otherwise silently cut at.
   */
  command(...words: unknown[]): number;

  /**
   * Sets an mpv property (or, before `attach`, an option) from text. Names
   * and values from outside need an allow-list, as commands do
   * (`input-ipc-server`, for one, opens a control socket).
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

  /**
   * Exactly what `getProperty` returns for the same name. libmpv has two
   * text forms of a property: the raw string (`${=name}` in mpv's
   * input.conf) and the one formatted for display (`${name}`).
   * `getProperty` already reads the raw string, so there is no other
   * value for this method to give; it stays for code that asks by this name.
   */
  getRawProperty(name: unknown): string | null;
}
