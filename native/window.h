// The window operations that the player needs from the platform, and the
// few ways in which the platforms differ for it.
//
// On Windows they are user32's ANSI entry points. Elsewhere a small layer of
// our own provides the same names and the behaviour the player relies on, so
// that mpv_player.cc reads the same on every platform: window_x11.cc does it
// over X11, where a window handle carries an X11 window id.
#ifndef LUMERACK_MPV_WINDOW_H_
#define LUMERACK_MPV_WINDOW_H_

#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#else  // !_WIN32

#include <cstdint>

// An opaque, pointer-sized window handle; null names no window.
typedef struct lumerack_window* HWND;
typedef struct lumerack_menu* HMENU;
typedef struct lumerack_instance* HINSTANCE;
typedef int32_t LONG;
typedef uint32_t DWORD;
typedef unsigned int UINT;
typedef int BOOL;
typedef const char* LPCSTR;
typedef void* LPVOID;

constexpr int GWL_STYLE = -16;

constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;

#define HWND_TOP (reinterpret_cast<HWND>(0))
#define HWND_BOTTOM (reinterpret_cast<HWND>(1))

// The window's style bits (GWL_STYLE only); 0 when the handle names no window.
LONG GetWindowLongA(HWND window, int index);
// Replaces the style bits (GWL_STYLE only) and returns the previous ones.
LONG SetWindowLongA(HWND window, int index, LONG value);
// Creates a child window of `parent` (WS_CHILD is required) and returns it;
// null when it cannot, in particular when `parent` names no window.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName,
                     DWORD style, int x, int y, int width, int height,
                     HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param);
// Changes z-order, position and size, each unless a SWP_NO* flag excludes it.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width,
                  int height, UINT flags);
BOOL DestroyWindow(HWND window);
// Whether the handle names a window that exists now.
BOOL IsWindow(HWND window);
// The window's parent; null for a top-level window or one that does not exist.
HWND GetParent(HWND window);

#endif  // _WIN32

#include <cstddef>

namespace window_layer {

// What a host handle Buffer holds. Electron's getNativeWindowHandle() gives
// an HWND on Windows, 8 bytes on x64; on Linux it gives the X11 window id,
// which Chromium keeps in 32 bits, so a 4-byte Buffer there.
#ifdef _WIN32
constexpr size_t kMinHostHandleBytes = 8;
#else
constexpr size_t kMinHostHandleBytes = 4;
#endif

// Which of a player's two resources goes first when it is torn down.
enum class TeardownOrder { kWindowFirst, kMpvFirst };

#ifdef _WIN32
// libmpv makes its own window as a child of ours, on a GUI thread of its own,
// and handles the WM_DESTROY that a destroyed parent sends it. Terminating
// libmpv first would block this (the window's) thread in
// mpv_terminate_destroy while libmpv tears down a window whose parent lives
// here: any message the system sends our window meanwhile would wait forever.
constexpr TeardownOrder kTeardownOrder = TeardownOrder::kWindowFirst;
#else
// libmpv's X11 video output unmaps and destroys its own window (a child of
// ours) as it shuts down, after putting back Xlib's default error handler,
// which exits the process on the BadWindow that a window destroyed under it
// would give. So libmpv goes first, while our window still exists; and when
// the host has destroyed it already, libmpv must have noticed before it is
// terminated (MpvPlayer::AwaitLostWindowShutdown).
constexpr TeardownOrder kTeardownOrder = TeardownOrder::kMpvFirst;
#endif

}  // namespace window_layer

#endif  // LUMERACK_MPV_WINDOW_H_
