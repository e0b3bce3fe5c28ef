// Internal interface of the test helper add-on: one Init function per part,
// so each platform's window code lives in a file of its own.
#ifndef LUMERACK_TEST_HELPER_H
#define LUMERACK_TEST_HELPER_H

#include <napi.h>

#include <cstdint>

#include "napi_exports.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace lumerack_test {

using lumerack_testkit::ExportFunctions;

// A whole-number argument in 0..max (helper_args.cc).
bool UintArg(const Napi::CallbackInfo& info, size_t index, uint32_t* out, double max = 4294967295.0);

// createHostWindow(width, height, style, rgbColour): positive sizes up to
// 32767, a 32-bit style, a 0xRRGGBB colour. False, with a TypeError
// thrown, for anything else.
struct HostWindowArgs {
  uint32_t width;
  uint32_t height;
  uint32_t style;
  uint32_t rgb;
};
bool TakeHostWindowArgs(const Napi::CallbackInfo& info, HostWindowArgs* args);

#ifdef _WIN32
// Window ids on Windows are HWNDs as numbers (helper_win32.cc). WindowArg:
// the window an id argument names, a whole number in 1..2^53; null for any
// other value and for an id that IsWindow does not know, so a wrong id
// never reaches user32 as a stale handle.
HWND WindowArg(const Napi::CallbackInfo& info, size_t index);

// The id of a window, or null for no window.
Napi::Value WindowValue(Napi::Env env, HWND window);
#endif

// loadDouble, the wrappers of the double's lmd_* control functions, the
// probe* functions that call the double's mpv_* functions directly and
// clientApi, libmpv's constants from mpv/client.h (helper_double.cc).
void InitDouble(Napi::Env env, Napi::Object exports);

// Host window creation and inspection for the platform: helper_x11.cc on
// Linux, helper_win32.cc on Windows.
void InitWindowing(Napi::Env env, Napi::Object exports);

// On Linux, the add-on's own X11 window layer, for tests of the style bits
// it keeps to itself and the parent it reports: layerStyle, layerSetStyle,
// layerCreateChild, layerDestroy and layerParent
// (helper_window_layer_x11.cc).
void InitWindowLayer(Napi::Env env, Napi::Object exports);

// Real input and what host windows got of it, on Windows: sendInput,
// takeMessages, focus and focusedWindow (input_win32.cc).
void InitInput(Napi::Env env, Napi::Object exports);

// This process's threads, windows and memory, on Windows: threadCount,
// windowCount and processMemory (process_win32.cc).
void InitProcess(Napi::Env env, Napi::Object exports);

// Files dragged over windows with OLE, on Windows: acceptDrops, dragFiles
// and takeDrops (drop_win32.cc).
void InitDrops(Napi::Env env, Napi::Object exports);

}  // namespace lumerack_test

#endif
