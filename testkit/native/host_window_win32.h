// Top-level Win32 host windows for the add-on to embed into, made one way
// for the test helper and the demo's host window: a client area of the
// size asked for, painted in a colour of its own so that a screenshot tells
// it from video.
#ifndef LUMERACK_TESTKIT_HOST_WINDOW_WIN32_H_
#define LUMERACK_TESTKIT_HOST_WINDOW_WIN32_H_

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>

namespace lumerack_testkit {

// Registers a class of host windows, handled by `procedure`; true when it
// is registered, now or before. Double-clicks come as WM_LBUTTONDBLCLK, as
// in an app's window.
bool RegisterHostClass(const char* class_name, WNDPROC procedure);

// A top-level window of a registered host class, its client area width x
// height, with the style given and the background 0xRRGGBB (kept in
// GWLP_USERDATA). Shown only if the style has WS_VISIBLE; null when
// CreateWindowExA fails, and GetLastError tells why.
HWND CreateHostWindow(const char* class_name, const char* title, DWORD style, int width, int height, uint32_t rgb);

// A host's answer to WM_ERASEBKGND: its client area filled with its colour.
LRESULT EraseHostBackground(HWND window, HDC dc);

// Delivers what is queued for this thread's windows (a host's WM_PAINT,
// say).
void PumpMessages();

}  // namespace lumerack_testkit

#endif  // LUMERACK_TESTKIT_HOST_WINDOW_WIN32_H_
