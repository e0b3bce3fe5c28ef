// Keeps libXext's list of displays that use X generic events alive (Linux).
//
// libXext makes that list when the first display uses it and frees it when
// the last one closes, without a lock; each libmpv X11 video output opens
// and closes a display of its own on its own thread. One output closing
// the last display while another starts corrupts the C heap. The race and
// the runs that show it: docs/linux.md.
#ifndef LUMERACK_MPV_GENERIC_EVENT_GUARD_H_
#define LUMERACK_MPV_GENERIC_EVENT_GUARD_H_

namespace generic_event_guard {

// Opens an Xlib display of the add-on's own on $DISPLAY, as libmpv's video
// outputs do, enters it in libXext's list and keeps it open for the life of
// the process: the list is then made once, here, and never freed. Call it
// before the first video output can start; later calls do nothing. Returns
// whether the display is held (false where libmpv does not use Xlib, off
// Linux, or when no display opens).
bool Hold();

}  // namespace generic_event_guard

#endif  // LUMERACK_MPV_GENERIC_EVENT_GUARD_H_
