// The demo's host window on Windows: a plain top-level Win32 window that
// stands in for an app's own (an Electron BrowserWindow, say), as a small
// add-on of its own.
//
// It lives on the JavaScript thread, as an Electron window lives on the main
// thread, and that thread must handle the window's messages: pump() does,
// and the demo calls it from a timer as an app's message loop would run.
//
//   create(width, height)  makes and shows the window; returns its handle
//                          as attach takes it (8 bytes, little-endian)
//   pump()                 handles the queued messages; false once the
//                          window has been closed
//   shot()                 { width, height, data }: RGBA pixels of what the
//                          screen shows over the client area (video drawn
//                          by libmpv's Direct3D child window reaches only
//                          the screen, not the window's own DC)
//   destroy()              destroys the window
#ifdef _WIN32

#include <napi.h>

#include <cstdint>

#include "host_window_win32.h"
#include "napi_exports.h"
#include "screen_win32.h"

namespace {

const char kClassName[] = "LumerackDemoHost";
const uint32_t kBackground = 0x202020;

HWND window = nullptr;
bool closed = false;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_ERASEBKGND:
      return lumerack_testkit::EraseHostBackground(hwnd, reinterpret_cast<HDC>(wparam));
    case WM_CLOSE:
      closed = true;
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      window = nullptr;
      return 0;
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

Napi::Value Create(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  int width = info.Length() > 0 ? info[0].As<Napi::Number>().Int32Value() : 960;
  int height = info.Length() > 1 ? info[1].As<Napi::Number>().Int32Value() : 540;
  lumerack_testkit::RegisterHostClass(kClassName, WindowProc);
  window = lumerack_testkit::CreateHostWindow(kClassName, "lumerack-mpv demo", WS_OVERLAPPEDWINDOW, width, height,
                                              kBackground);
  if (window == nullptr) {
    Napi::Error::New(env, "CreateWindowExA failed").ThrowAsJavaScriptException();
    return env.Undefined();
  }
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  auto handle = Napi::Buffer<uint8_t>::New(env, 8);
  auto value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(window));
  for (int i = 0; i < 8; i++) handle.Data()[i] = static_cast<uint8_t>(value >> (8 * i));
  return handle;
}

Napi::Value Pump(const Napi::CallbackInfo& info) {
  lumerack_testkit::PumpMessages();
  return Napi::Boolean::New(info.Env(), !closed && window != nullptr);
}

Napi::Value Shot(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  RECT client;
  POINT origin = {0, 0};
  if (window == nullptr || !GetClientRect(window, &client) || !ClientToScreen(window, &origin)) return env.Null();
  return ScreenImage(env, origin, static_cast<uint32_t>(client.right), static_cast<uint32_t>(client.bottom));
}

Napi::Value Destroy(const Napi::CallbackInfo& info) {
  if (window != nullptr) DestroyWindow(window);
  return info.Env().Undefined();
}

Napi::Object Init(Napi::Env env, Napi::Object exports) {
  lumerack_testkit::ExportFunctions(env, exports, {
      {"create", Create},
      {"pump", Pump},
      {"shot", Shot},
      {"destroy", Destroy},
  });
  return exports;
}

}  // namespace

NODE_API_MODULE(demo_host_window, Init)

#endif  // _WIN32
