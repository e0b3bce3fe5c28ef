// Host windows at places of their own on the screen, and whether video has
// reached one yet: the Windows counterpart of x11_frames.cc, under the same
// JavaScript names. The first-frame phase times a player's first frame by
// polling its host window's pixels, the same way for the add-on's player and
// for libmpv given the window from C.
//
// The pixels are the screen's (GetDC of the desktop): libmpv draws through
// Direct3D into a window of its own, whose pixels reach only the screen. So
// the windows never overlap and stay on top. Before its first frame a
// player's windows show flat colours (the host's, black, the add-on's
// child window's own background), never the many colours of the test
// clip, which is what a poll looks for.
#ifdef _WIN32

#include <map>
#include <set>
#include <string>

#include "bench.h"
#include "host_window_win32.h"
#include "napi_exports.h"

namespace lumerack_bench {
namespace {

using lumerack_testkit::EraseHostBackground;

const char kHostClass[] = "LumerackBenchHost";
constexpr DWORD kPopup = WS_POPUP | WS_CLIPCHILDREN;

// Size and background of each host window made here, by its handle.
struct Host {
  uint32_t rgb;
  int width;
  int height;
};
std::map<HWND, Host> g_hosts;

LRESULT CALLBACK HostProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_ERASEBKGND) return EraseHostBackground(window, reinterpret_cast<HDC>(wparam));
  return DefWindowProcA(window, message, wparam, lparam);
}

uint32_t Arg(const Napi::CallbackInfo& info, size_t index) {
  return info[index].As<Napi::Number>().Uint32Value();
}

HWND WindowArg(const Napi::CallbackInfo& info, size_t index) {
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(info[index].As<Napi::Number>().Int64Value()));
}

// createHostAt(x, y, width, height, rgb) -> window id: a frameless window
// whose client area is that rectangle of the screen, shown above the others
// and painted in its colour when this returns.
Napi::Value CreateHostAt(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  int x = static_cast<int>(Arg(info, 0));
  int y = static_cast<int>(Arg(info, 1));
  int width = static_cast<int>(Arg(info, 2));
  int height = static_cast<int>(Arg(info, 3));
  uint32_t rgb = Arg(info, 4) & 0xffffff;
  if (x + width > GetSystemMetrics(SM_CXSCREEN) || y + height > GetSystemMetrics(SM_CYSCREEN)) {
    Napi::RangeError::New(env, "the host window would not fit on the screen, whose pixels the bench reads")
        .ThrowAsJavaScriptException();
    return env.Undefined();
  }
  HWND window = nullptr;
  if (lumerack_testkit::RegisterHostClass(kHostClass, HostProcedure)) {
    window = lumerack_testkit::CreateHostWindow(kHostClass, "lumerack bench host", kPopup, width, height, rgb);
  }
  if (window == nullptr) {
    Napi::Error::New(env, "CreateWindowExA failed with error " + std::to_string(GetLastError()))
        .ThrowAsJavaScriptException();
    return env.Undefined();
  }
  SetWindowPos(window, HWND_TOP, x, y, width, height, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  UpdateWindow(window);
  lumerack_testkit::PumpMessages();
  g_hosts[window] = {rgb, width, height};
  return Napi::Number::New(env, static_cast<double>(reinterpret_cast<uintptr_t>(window)));
}

Napi::Value DestroyHost(const Napi::CallbackInfo& info) {
  HWND window = WindowArg(info, 0);
  bool destroyed = g_hosts.erase(window) > 0 && DestroyWindow(window);
  lumerack_testkit::PumpMessages();
  return Napi::Boolean::New(info.Env(), destroyed);
}

// Rows of the screen read into one 32-bit top-down bitmap.
class ScreenRows {
 public:
  ScreenRows(int width, int rows) : width_(width) {
    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -rows;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    screen_ = GetDC(nullptr);
    memory_ = CreateCompatibleDC(screen_);
    bitmap_ = CreateDIBSection(screen_, &format, DIB_RGB_COLORS, &bits_, nullptr, 0);
    if (memory_ != nullptr && bitmap_ != nullptr) previous_ = SelectObject(memory_, bitmap_);
  }
  ~ScreenRows() {
    if (previous_ != nullptr) SelectObject(memory_, previous_);
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
    if (memory_ != nullptr) DeleteDC(memory_);
    ReleaseDC(nullptr, screen_);
  }
  ScreenRows(const ScreenRows&) = delete;
  ScreenRows& operator=(const ScreenRows&) = delete;

  // Copies the screen's row at (x, y) into row `row`.
  bool Copy(int row, int x, int y) {
    return previous_ != nullptr && BitBlt(memory_, 0, row, width_, 1, screen_, x, y, SRCCOPY) != 0;
  }
  // Blue, green, red and an unused byte for each pixel, row after row.
  const uint32_t* Pixels() {
    GdiFlush();
    return static_cast<const uint32_t*>(bits_);
  }

 private:
  int width_;
  HDC screen_ = nullptr;
  HDC memory_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  void* bits_ = nullptr;
};

// Distinct colours the test clip shows at once across three rows of even a
// small window; the flat colours before it are at most a few.
constexpr size_t kVideoColours = 24;
constexpr int kRows = 3;

// frameShown(id) -> boolean: whether three rows across the host window (at
// a quarter, half and three quarters of its height) show video.
Napi::Value FrameShown(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  HWND window = WindowArg(info, 0);
  auto host = g_hosts.find(window);
  if (host == g_hosts.end()) {
    Napi::Error::New(env, "not a host window made by createHostAt").ThrowAsJavaScriptException();
    return env.Undefined();
  }
  const Host& h = host->second;
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  ScreenRows rows(h.width, kRows);
  for (int row = 0; row < kRows; ++row) {
    if (!rows.Copy(row, origin.x, origin.y + h.height * (row + 1) / (kRows + 1))) return Napi::Boolean::New(env, false);
  }
  const uint32_t* pixels = rows.Pixels();
  std::set<uint32_t> colours;
  for (int i = 0; i < h.width * kRows && colours.size() < kVideoColours; ++i) {
    uint32_t rgb = pixels[i] & 0xffffff;
    if (rgb != h.rgb && rgb != 0) colours.insert(rgb);
  }
  return Napi::Boolean::New(env, colours.size() >= kVideoColours);
}

}  // namespace

void InitWin32Frames(Napi::Env env, Napi::Object exports) {
  lumerack_testkit::ExportFunctions(env, exports, {
      {"createHostAt", CreateHostAt},
      {"destroyHost", DestroyHost},
      {"frameShown", FrameShown},
  });
}

}  // namespace lumerack_bench

#endif  // _WIN32
