// Host windows at places of their own on the screen, and whether video has
// reached one yet: the scale phase times a player's first frame by polling
// its host window's pixels, the same way for the add-on's players and for
// mpv processes given the window with --wid.
//
// The windows never overlap (an X server without backing store has no
// pixels for the covered part of a window) and are override-redirect, so a
// window manager, where there is one, leaves their places alone.
#include <cstdlib>
#include <map>
#include <vector>

#include "bench.h"
#include "host_window_x11.h"
#include "napi_exports.h"
#include "screen_x11.h"

namespace lumerack_bench {
namespace {

x11_display g_display;

// Background colour and size of each host window made here.
struct Host {
  uint32_t rgb;
  uint16_t width;
  uint16_t height;
};
std::map<xcb_window_t, Host> g_hosts;

const char* Connect() {
  if (g_display.connection != nullptr) return nullptr;
  if (!x11_display_open(&g_display)) return "no X server reachable (is DISPLAY set?)";
  if (!x11_screen_readable(&g_display)) {
    x11_display_close(&g_display);
    return "the first-frame test needs a TrueColor screen, whose pixels it can read";
  }
  return nullptr;
}

uint32_t Arg(const Napi::CallbackInfo& info, size_t index) {
  return info[index].As<Napi::Number>().Uint32Value();
}

// createHostAt(x, y, width, height, rgb) -> window id: mapped on the
// server when this returns.
Napi::Value CreateHostAt(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (const char* failure = Connect()) {
    Napi::Error::New(env, failure).ThrowAsJavaScriptException();
    return env.Undefined();
  }
  x11_host_options options = {};
  options.width = static_cast<uint16_t>(Arg(info, 2));
  options.height = static_cast<uint16_t>(Arg(info, 3));
  options.rgb = Arg(info, 4) & 0xffffff;
  options.override_redirect = true;
  if (Arg(info, 0) + options.width > g_display.screen->width_in_pixels ||
      Arg(info, 1) + options.height > g_display.screen->height_in_pixels) {
    Napi::RangeError::New(env, "the host window would not fit on the screen, whose pixels the bench reads")
        .ThrowAsJavaScriptException();
    return env.Undefined();
  }
  options.x = static_cast<int16_t>(Arg(info, 0));
  options.y = static_cast<int16_t>(Arg(info, 1));
  xcb_window_t window = x11_host_window_create(&g_display, &options);
  if (window == XCB_WINDOW_NONE) {
    Napi::Error::New(env, "the X server refused a host window").ThrowAsJavaScriptException();
    return env.Undefined();
  }
  g_hosts[window] = {options.rgb, options.width, options.height};
  return Napi::Number::New(env, window);
}

Napi::Value DestroyHost(const Napi::CallbackInfo& info) {
  xcb_window_t window = Arg(info, 0);
  bool destroyed = g_hosts.erase(window) > 0 &&
                   x11_request_ok(g_display.connection, xcb_destroy_window_checked(g_display.connection, window));
  return Napi::Boolean::New(info.Env(), destroyed);
}

// A pixel of video rather than of the host's background or of the black a
// video output clears its window to before the first frame.
bool VideoPixel(const uint8_t* rgba, uint32_t background) {
  int distance = 0;
  int brightest = 0;
  for (int channel = 0; channel < 3; ++channel) {
    int value = rgba[channel];
    distance += std::abs(value - static_cast<int>((background >> (16 - 8 * channel)) & 0xff));
    if (value > brightest) brightest = value;
  }
  return distance > 48 && brightest > 48;
}

// frameShown(id) -> boolean: whether three rows across the host window (at
// a quarter, half and three quarters of its height) hold video. The three
// requests go out together, so a poll costs one round trip.
constexpr int kRows = 3;
Napi::Value FrameShown(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  auto host = g_hosts.find(Arg(info, 0));
  if (host == g_hosts.end()) {
    Napi::Error::New(env, "not a host window made by createHostAt").ThrowAsJavaScriptException();
    return env.Undefined();
  }
  const Host& h = host->second;
  x11_pixels_request requests[kRows];
  for (int row = 0; row < kRows; ++row) {
    int16_t y = static_cast<int16_t>(h.height * (row + 1) / (kRows + 1));
    requests[row] = x11_ask_pixels(&g_display, host->first, 0, y, h.width, 1);
  }
  std::vector<uint8_t> rgba(static_cast<size_t>(h.width) * 4);
  bool shown = false;
  for (int row = 0; row < kRows; ++row) {
    // Every reply is taken, even once video has been found.
    if (!x11_take_pixels(&g_display, requests[row], rgba.data())) continue;
    for (int x = 0; x < h.width && !shown; ++x) shown = VideoPixel(&rgba[static_cast<size_t>(x) * 4], h.rgb);
  }
  return Napi::Boolean::New(env, shown);
}

}  // namespace

void InitX11Frames(Napi::Env env, Napi::Object exports) {
  lumerack_testkit::ExportFunctions(env, exports, {
      {"createHostAt", CreateHostAt},
      {"destroyHost", DestroyHost},
      {"frameShown", FrameShown},
  });
}

}  // namespace lumerack_bench
