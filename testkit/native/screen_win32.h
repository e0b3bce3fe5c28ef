// What the screen shows over a rectangle, for the Windows test helper and
// the demo's host window.
#ifndef LUMERACK_MPV_TEST_SCREEN_WIN32_H_
#define LUMERACK_MPV_TEST_SCREEN_WIN32_H_

#include <napi.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>

// { width, height, data } with data in RGBA order, read from the screen
// (GetDC of the desktop), not from a window's own DC: video that libmpv
// draws through Direct3D into its own child window reaches only the screen.
// Null when the screen cannot be read.
Napi::Value ScreenImage(Napi::Env env, POINT origin, uint32_t width, uint32_t height);

#endif  // LUMERACK_MPV_TEST_SCREEN_WIN32_H_
