// Serialises libmpv's opening and closing of X input methods (Linux).
//
// libX11 changes its process-wide array of open input methods without a
// lock, and libmpv's X11 video output opens and closes one on its own
// thread: players whose video outputs start together corrupt the C heap.
// The race, the versions it was read in and the runs that show it:
// docs/linux.md.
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
