// The five window operations that the player needs from the platform.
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

#endif  // _WIN32

#endif  // LUMERACK_MPV_WINDOW_H_
