// Serialises libmpv's opening and closing of X input methods (Linux).
//
// libX11 keeps every open input method in one process-wide array that
// XOpenIM grows with realloc, and XOpenIM and XCloseIM update it without a
// lock (modules/im/ximcp/imInt.c: _XimSetIMStructureList and
// _XimDestroyIMStructureList, libX11 1.8.4 of Debian 12 and 1.8.12 of
// Debian 13 alike). libmpv's X11 video output calls XOpenIM as it starts and
// XCloseIM as it ends, each on the video output's own thread (vo_x11_init and
// vo_x11_uninit, still so in mpv 0.40). Players whose video outputs start at
// the same moment race on that array and corrupt the C heap; the damage is
// found later by whoever frees next (Mesa's EGL teardown, libplacebo's
// allocator).
#ifndef LUMERACK_MPV_INPUT_METHOD_GUARD_H_
#define LUMERACK_MPV_INPUT_METHOD_GUARD_H_

namespace input_method_guard {

// Points libmpv's own imports of XOpenIM and XCloseIM at wrappers that call
// libX11's under one mutex. Call it before the first player exists; later
// calls do nothing. Returns whether libmpv's calls now go through the
// wrappers (false where libmpv does not import them, or off Linux).
bool Install();

}  // namespace input_method_guard

#endif  // LUMERACK_MPV_INPUT_METHOD_GUARD_H_
