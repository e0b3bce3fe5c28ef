// Host windows at places of their own on the screen, and whether video has
// reached one yet: the scale phase times a player's first frame by polling
// its host window's pixels, the same way for the add-on's players and for
// mpv processes given the window with --wid.
//
// The windows never overlap (an X server without backing store has no
// pixels for the covered part of a window) and are override-redirect, so a
// window manager, where there is one, leaves their places alone.
#include <xcb/xcb.h>

#include <cstdlib>
#include <map>

#include "bench.h"

namespace lumerack_bench {
namespace {

struct Screen {
  xcb_connection_t* connection = nullptr;
  xcb_screen_t* screen = nullptr;
};

Screen g_screen;

// Background colour and size of each host window made here.
struct Host {
  uint32_t rgb;
  uint16_t width;
  uint16_t height;
};
std::map<xcb_window_t, Host> g_hosts;

// The pixel test below reads 32-bit 0x00RRGGBB pixels: Xvfb's depth-24
// TrueColor screens, and nearly every desktop's.
bool PlainTrueColor(xcb_connection_t* c, const xcb_screen_t* screen) {
  if (xcb_get_setup(c)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
  for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
    for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
      if (v.data->visual_id != screen->root_visual) continue;
      return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xff0000 &&
             v.data->green_mask == 0xff00 && v.data->blue_mask == 0xff;
    }
  }
  return false;
}

bool ThirtyTwoBitPixels(xcb_connection_t* c, uint8_t depth) {
  for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(xcb_get_setup(c)); f.rem; xcb_format_next(&f))
    if (f.data->depth == depth) return f.data->bits_per_pixel == 32;
  return false;
}

const char* Connect() {
  if (g_screen.connection != nullptr) return nullptr;
  int number = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &number);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return "no X server reachable (is DISPLAY set?)";
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < number && it.rem; i++) xcb_screen_next(&it);
  if (!PlainTrueColor(c, it.data) || !ThirtyTwoBitPixels(c, it.data->root_depth)) {
    xcb_disconnect(c);
    return "the first-frame test needs a 24-bit TrueColor screen with 32-bit pixels";
  }
  g_screen.connection = c;
  g_screen.screen = it.data;
  return nullptr;
}

bool Check(xcb_void_cookie_t cookie) {
  xcb_generic_error_t* error = xcb_request_check(g_screen.connection, cookie);
  std::free(error);
  return error == nullptr;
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
  xcb_connection_t* c = g_screen.connection;
  uint16_t width = static_cast<uint16_t>(Arg(info, 2));
  uint16_t height = static_cast<uint16_t>(Arg(info, 3));
  uint32_t rgb = Arg(info, 4) & 0xffffff;
  if (Arg(info, 0) + width > g_screen.screen->width_in_pixels ||
      Arg(info, 1) + height > g_screen.screen->height_in_pixels) {
    Napi::RangeError::New(env, "the host window would not fit on the screen, whose pixels the bench reads")
        .ThrowAsJavaScriptException();
    return env.Undefined();
  }
  xcb_window_t window = xcb_generate_id(c);
  uint32_t values[] = {rgb, 1};
  bool made = Check(xcb_create_window_checked(
      c, XCB_COPY_FROM_PARENT, window, g_screen.screen->root, static_cast<int16_t>(Arg(info, 0)),
      static_cast<int16_t>(Arg(info, 1)), width, height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
      g_screen.screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values));
  if (!made || !Check(xcb_map_window_checked(c, window))) {
    Napi::Error::New(env, "the X server refused a host window").ThrowAsJavaScriptException();
    return env.Undefined();
  }
  g_hosts[window] = {rgb, width, height};
  return Napi::Number::New(env, window);
}

Napi::Value DestroyHost(const Napi::CallbackInfo& info) {
  xcb_window_t window = Arg(info, 0);
  bool destroyed = g_hosts.erase(window) > 0 && Check(xcb_destroy_window_checked(g_screen.connection, window));
  return Napi::Boolean::New(info.Env(), destroyed);
}

// A pixel of video rather than of the host's background or of the black a
// video output clears its window to before the first frame.
bool VideoPixel(uint32_t pixel, uint32_t background) {
  int distance = 0;
  int brightest = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    int channel = static_cast<int>((pixel >> shift) & 0xff);
    distance += std::abs(channel - static_cast<int>((background >> shift) & 0xff));
    if (channel > brightest) brightest = channel;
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
  xcb_connection_t* c = g_screen.connection;
  const Host& h = host->second;
  xcb_get_image_cookie_t cookies[kRows];
  for (int row = 0; row < kRows; ++row) {
    int16_t y = static_cast<int16_t>(h.height * (row + 1) / (kRows + 1));
    cookies[row] = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, host->first, 0, y, h.width, 1, ~0u);
  }
  bool shown = false;
  for (int row = 0; row < kRows; ++row) {
    xcb_get_image_reply_t* image = xcb_get_image_reply(c, cookies[row], nullptr);
    if (image == nullptr) continue;
    const auto* pixels = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image));
    int count = xcb_get_image_data_length(image) / 4;
    for (int x = 0; x < count && !shown; ++x) shown = VideoPixel(pixels[x] & 0xffffff, h.rgb);
    std::free(image);
  }
  return Napi::Boolean::New(env, shown);
}

}  // namespace

void InitX11Frames(Napi::Env env, Napi::Object exports) {
  exports.Set("createHostAt", Napi::Function::New(env, CreateHostAt));
  exports.Set("destroyHost", Napi::Function::New(env, DestroyHost));
  exports.Set("frameShown", Napi::Function::New(env, FrameShown));
}

}  // namespace lumerack_bench
