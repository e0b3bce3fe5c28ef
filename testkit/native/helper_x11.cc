// The X11 part of the helper add-on: host windows for the add-on to embed
// into, and read-back of what the add-on did to them.
//
// XCB only, never Xlib: libmpv installs a process-wide Xlib error handler
// that exits, so an Xlib error in the helper could end the test process.
// The helper keeps a connection of its own, opened on first use; every
// request that can fail for a bad window id is checked, so a wrong id gives
// null or false instead of an error event.
#ifndef _WIN32

#include "helper.h"

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace lumerack_test {
namespace {

// The add-on's window layer keeps its style bits in this property.
const char kStyleProperty[] = "_LUMERACK_WINDOW_STYLE";

struct Display {
  xcb_connection_t* connection = nullptr;
  xcb_screen_t* screen = nullptr;
  xcb_atom_t style_atom = XCB_ATOM_NONE;
};

Display g_display;

void CloseDisplay() {
  if (g_display.connection) xcb_disconnect(g_display.connection);
  g_display = Display();
}

xcb_atom_t InternAtom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  std::free(reply);
  return atom;
}

// The shared connection, or nullptr when no X server can be reached.
Display* Connect() {
  if (g_display.connection && !xcb_connection_has_error(g_display.connection)) return &g_display;
  CloseDisplay();  // a broken connection is replaced by a new one
  int screen_number = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screen_number);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return nullptr;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screen_number && it.rem; i++) xcb_screen_next(&it);
  g_display.connection = c;
  g_display.screen = it.data;
  g_display.style_atom = InternAtom(c, kStyleProperty);
  return &g_display;
}

// ---- Arguments ----

// A window id argument: a whole number in 1..2^32-1. Anything else is an
// invalid id, answered like an unknown window rather than with a throw.
bool WindowArg(const Napi::CallbackInfo& info, size_t index, xcb_window_t* out) {
  if (index >= info.Length() || !info[index].IsNumber()) return false;
  double value = info[index].As<Napi::Number>().DoubleValue();
  if (!std::isfinite(value) || value != std::floor(value) || value < 1 || value > 4294967295.0) return false;
  *out = static_cast<xcb_window_t>(value);
  return true;
}

bool UintArg(const Napi::CallbackInfo& info, size_t index, uint32_t* out, double max = 4294967295.0) {
  if (index >= info.Length() || !info[index].IsNumber()) return false;
  double value = info[index].As<Napi::Number>().DoubleValue();
  if (!std::isfinite(value) || value != std::floor(value) || value < 0 || value > max) return false;
  *out = static_cast<uint32_t>(value);
  return true;
}

// ---- Colours ----

const xcb_visualtype_t* FindVisual(const xcb_screen_t* screen, xcb_visualid_t id) {
  for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d))
    for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
      if (v.data->visual_id == id) return v.data;
  return nullptr;
}

int LowestBit(uint32_t mask) {
  int shift = 0;
  while (mask && !(mask & 1u)) {
    mask >>= 1;
    shift++;
  }
  return shift;
}

int BitCount(uint32_t mask) {
  int bits = 0;
  for (; mask; mask >>= 1) bits += mask & 1u;
  return bits;
}

uint32_t ChannelToPixel(uint32_t value8, uint32_t mask) {
  int bits = BitCount(mask);
  if (bits == 0) return 0;
  uint32_t scaled = bits >= 8 ? value8 << (bits - 8) : value8 >> (8 - bits);
  return (scaled << LowestBit(mask)) & mask;
}

uint8_t PixelToChannel(uint32_t pixel, uint32_t mask) {
  int bits = BitCount(mask);
  if (bits == 0) return 0;
  uint32_t value = (pixel & mask) >> LowestBit(mask);
  uint32_t max = bits >= 32 ? 0xffffffffu : (1u << bits) - 1;
  return static_cast<uint8_t>((static_cast<uint64_t>(value) * 255 + max / 2) / max);
}

// 0xRRGGBB to a pixel value of a TrueColor/DirectColor visual.
uint32_t RgbToPixel(const xcb_visualtype_t* visual, uint32_t rgb) {
  return ChannelToPixel((rgb >> 16) & 0xff, visual->red_mask) | ChannelToPixel((rgb >> 8) & 0xff, visual->green_mask) |
         ChannelToPixel(rgb & 0xff, visual->blue_mask);
}

int BitsPerPixel(xcb_connection_t* c, uint8_t depth) {
  for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(xcb_get_setup(c)); f.rem; xcb_format_next(&f))
    if (f.data->depth == depth) return f.data->bits_per_pixel;
  return 0;
}

bool Check(xcb_connection_t* c, xcb_void_cookie_t cookie) {
  xcb_generic_error_t* error = xcb_request_check(c, cookie);
  std::free(error);
  return error == nullptr;
}

// ---- Functions ----

Napi::Value CreateHostWindow(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  uint32_t width, height, style, rgb;
  if (!UintArg(info, 0, &width, 32767) || !UintArg(info, 1, &height, 32767) || width == 0 || height == 0 ||
      !UintArg(info, 2, &style) || !UintArg(info, 3, &rgb, 0xffffff)) {
    Napi::TypeError::New(env, "createHostWindow(width, height, style, rgbColour) takes positive sizes, "
                              "a 32-bit style and a 0xRRGGBB colour")
        .ThrowAsJavaScriptException();
    return env.Undefined();
  }
  Display* d = Connect();
  if (!d) {
    Napi::Error::New(env, "no X server reachable (is DISPLAY set?)").ThrowAsJavaScriptException();
    return env.Undefined();
  }
  xcb_connection_t* c = d->connection;
  const xcb_visualtype_t* visual = FindVisual(d->screen, d->screen->root_visual);
  uint32_t pixel = visual ? RgbToPixel(visual, rgb) : d->screen->black_pixel;

  xcb_window_t window = xcb_generate_id(c);
  uint32_t values[] = {pixel};
  bool created = Check(c, xcb_create_window_checked(c, XCB_COPY_FROM_PARENT, window, d->screen->root, 0, 0,
                                                    static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0,
                                                    XCB_WINDOW_CLASS_INPUT_OUTPUT, d->screen->root_visual,
                                                    XCB_CW_BACK_PIXEL, values));
  if (!created) {
    Napi::Error::New(env, "the X server refused to create the host window").ThrowAsJavaScriptException();
    return env.Undefined();
  }
  const char title[] = "lumerack test host";
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof title - 1, title);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, d->style_atom, XCB_ATOM_CARDINAL, 32, 1, &style);
  // Checked, so the window is mapped on the server (and visible to the
  // add-on's own connection) when this returns.
  Check(c, xcb_map_window_checked(c, window));
  return Napi::Number::New(env, window);
}

Napi::Value DestroyWindow(const Napi::CallbackInfo& info) {
  xcb_window_t window;
  Display* d = WindowArg(info, 0, &window) ? Connect() : nullptr;
  bool destroyed = d && Check(d->connection, xcb_destroy_window_checked(d->connection, window));
  return Napi::Boolean::New(info.Env(), destroyed);
}

// reparent(window, newParent): moves the window under another parent, at
// 0, 0, as a toolkit that re-homes a widget does.
Napi::Value Reparent(const Napi::CallbackInfo& info) {
  xcb_window_t window;
  xcb_window_t parent;
  Display* d = WindowArg(info, 0, &window) && WindowArg(info, 1, &parent) ? Connect() : nullptr;
  bool moved = d && Check(d->connection, xcb_reparent_window_checked(d->connection, window, parent, 0, 0));
  return Napi::Boolean::New(info.Env(), moved);
}

// Attributes of a window, or nullptr for an invalid id. Caller frees.
xcb_get_window_attributes_reply_t* Attributes(const Napi::CallbackInfo& info) {
  xcb_window_t window;
  Display* d = WindowArg(info, 0, &window) ? Connect() : nullptr;
  if (!d) return nullptr;
  return xcb_get_window_attributes_reply(d->connection, xcb_get_window_attributes(d->connection, window), nullptr);
}

Napi::Value Exists(const Napi::CallbackInfo& info) {
  xcb_get_window_attributes_reply_t* attributes = Attributes(info);
  std::free(attributes);
  return Napi::Boolean::New(info.Env(), attributes != nullptr);
}

// True when mapped (even if an ancestor is not), null for an invalid id.
Napi::Value Mapped(const Napi::CallbackInfo& info) {
  xcb_get_window_attributes_reply_t* attributes = Attributes(info);
  if (!attributes) return info.Env().Null();
  bool mapped = attributes->map_state != XCB_MAP_STATE_UNMAPPED;
  std::free(attributes);
  return Napi::Boolean::New(info.Env(), mapped);
}

Napi::Value Children(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  xcb_window_t window;
  Display* d = WindowArg(info, 0, &window) ? Connect() : nullptr;
  if (!d) return env.Null();
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(d->connection, xcb_query_tree(d->connection, window), nullptr);
  if (!tree) return env.Null();
  xcb_window_t* ids = xcb_query_tree_children(tree);
  int count = xcb_query_tree_children_length(tree);
  Napi::Array result = Napi::Array::New(env, static_cast<size_t>(count));
  for (int i = 0; i < count; i++) result.Set(static_cast<uint32_t>(i), Napi::Number::New(env, ids[i]));
  std::free(tree);
  return result;
}

// Position relative to the parent, and size, excluding the border.
Napi::Value Geometry(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  xcb_window_t window;
  Display* d = WindowArg(info, 0, &window) ? Connect() : nullptr;
  if (!d) return env.Null();
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(d->connection, xcb_get_geometry(d->connection, window), nullptr);
  if (!g) return env.Null();
  Napi::Object result = Napi::Object::New(env);
  result.Set("x", g->x);
  result.Set("y", g->y);
  result.Set("width", g->width);
  result.Set("height", g->height);
  std::free(g);
  return result;
}

// A property of a window, or nullptr for an invalid id. Caller frees.
xcb_get_property_reply_t* Property(Display* d, xcb_window_t window, xcb_atom_t name, xcb_atom_t type,
                                   uint32_t length_words) {
  return xcb_get_property_reply(d->connection, xcb_get_property(d->connection, 0, window, name, type, 0, length_words),
                                nullptr);
}

// The style CARDINAL, or null when the window or the property is missing.
Napi::Value Style(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  xcb_window_t window;
  Display* d = WindowArg(info, 0, &window) ? Connect() : nullptr;
  xcb_get_property_reply_t* p = d ? Property(d, window, d->style_atom, XCB_ATOM_CARDINAL, 1) : nullptr;
  Napi::Value result = env.Null();
  if (p && p->type == XCB_ATOM_CARDINAL && p->format == 32 && xcb_get_property_value_length(p) >= 4) {
    uint32_t style;
    std::memcpy(&style, xcb_get_property_value(p), sizeof style);
    result = Napi::Number::New(env, style);
  }
  std::free(p);
  return result;
}

// Lets a test stand in for the host application changing its own style.
Napi::Value SetStyle(const Napi::CallbackInfo& info) {
  xcb_window_t window;
  uint32_t style;
  Display* d = WindowArg(info, 0, &window) && UintArg(info, 1, &style) ? Connect() : nullptr;
  bool written = d && Check(d->connection, xcb_change_property_checked(d->connection, XCB_PROP_MODE_REPLACE, window,
                                                                       d->style_atom, XCB_ATOM_CARDINAL, 32, 1, &style));
  return Napi::Boolean::New(info.Env(), written);
}

// WM_CLASS holds "instance\0class\0"; the class is returned (the instance
// when it is the only string), null when absent.
Napi::Value WmClass(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  xcb_window_t window;
  Display* d = WindowArg(info, 0, &window) ? Connect() : nullptr;
  xcb_get_property_reply_t* p = d ? Property(d, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256) : nullptr;
  Napi::Value result = env.Null();
  if (p && p->type == XCB_ATOM_STRING && p->format == 8) {
    std::string raw(static_cast<const char*>(xcb_get_property_value(p)),
                    static_cast<size_t>(xcb_get_property_value_length(p)));
    size_t end = raw.find('\0');
    std::string instance = raw.substr(0, end);
    std::string cls = end == std::string::npos ? std::string() : raw.substr(end + 1);
    cls = cls.substr(0, cls.find('\0'));
    result = Napi::String::New(env, cls.empty() ? instance : cls);
  }
  std::free(p);
  return result;
}

// Converts one ZPixmap scanline of a TrueColor image to RGBA.
void ConvertRow(const uint8_t* row, int width, int bytes_per_pixel, bool msb_first, const xcb_visualtype_t* visual,
                uint8_t* rgba) {
  for (int x = 0; x < width; x++) {
    const uint8_t* p = row + x * bytes_per_pixel;
    uint32_t pixel = 0;
    for (int b = 0; b < bytes_per_pixel; b++) {
      int shift = msb_first ? (bytes_per_pixel - 1 - b) * 8 : b * 8;
      pixel |= static_cast<uint32_t>(p[b]) << shift;
    }
    rgba[x * 4 + 0] = PixelToChannel(pixel, visual->red_mask);
    rgba[x * 4 + 1] = PixelToChannel(pixel, visual->green_mask);
    rgba[x * 4 + 2] = PixelToChannel(pixel, visual->blue_mask);
    rgba[x * 4 + 3] = 255;
  }
}

// Pixels of the window itself; inferiors of the same depth are included,
// so video drawn into a child shows. Null when the window is not viewable,
// the rectangle is outside it, or the visual is not TrueColor-like.
Napi::Value Pixels(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  xcb_window_t window;
  uint32_t x, y, w, h;
  if (!WindowArg(info, 0, &window) || !UintArg(info, 1, &x, 32767) || !UintArg(info, 2, &y, 32767) ||
      !UintArg(info, 3, &w, 32767) || !UintArg(info, 4, &h, 32767) || w == 0 || h == 0)
    return env.Null();
  Display* d = Connect();
  if (!d) return env.Null();
  xcb_connection_t* c = d->connection;
  xcb_get_image_reply_t* image = xcb_get_image_reply(
      c,
      xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<int16_t>(x), static_cast<int16_t>(y),
                    static_cast<uint16_t>(w), static_cast<uint16_t>(h), ~0u),
      nullptr);
  if (!image) return env.Null();
  const xcb_visualtype_t* visual = FindVisual(d->screen, image->visual);
  int bits = BitsPerPixel(c, image->depth);
  size_t length = static_cast<size_t>(xcb_get_image_data_length(image));
  size_t stride = length / h;
  int bytes_per_pixel = bits / 8;
  bool usable = visual &&
                (visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR || visual->_class == XCB_VISUAL_CLASS_DIRECT_COLOR) &&
                bits % 8 == 0 && bytes_per_pixel >= 1 && bytes_per_pixel <= 4 &&
                stride >= static_cast<size_t>(w) * bytes_per_pixel;
  if (!usable) {
    std::free(image);
    return env.Null();
  }
  bool msb_first = xcb_get_setup(c)->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
  Napi::Buffer<uint8_t> rgba = Napi::Buffer<uint8_t>::New(env, static_cast<size_t>(w) * h * 4);
  const uint8_t* data = xcb_get_image_data(image);
  for (uint32_t row = 0; row < h; row++)
    ConvertRow(data + row * stride, static_cast<int>(w), bytes_per_pixel, msb_first, visual,
               rgba.Data() + static_cast<size_t>(row) * w * 4);
  std::free(image);
  Napi::Object result = Napi::Object::New(env);
  result.Set("width", w);
  result.Set("height", h);
  result.Set("data", rgba);
  return result;
}

// ---- Input ----

// What the helper's windows were sent, for tests of who gets the mouse and
// the keyboard: input on the windows that listenInput named, and client
// messages to the root window once listenRootMessages has run.
struct RecordedEvent {
  std::string type;
  xcb_window_t window;
  xcb_window_t child;
  int x;
  int y;
  uint32_t detail;  // the button or the keycode
  uint32_t state;   // the buttons and modifiers held
  std::string message;  // a client message's type, by name
};

std::vector<RecordedEvent> g_recorded;

std::string AtomName(xcb_connection_t* c, xcb_atom_t atom) {
  xcb_get_atom_name_reply_t* reply = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr);
  if (!reply) return std::string();
  std::string name(xcb_get_atom_name_name(reply), static_cast<size_t>(xcb_get_atom_name_name_length(reply)));
  std::free(reply);
  return name;
}

// X11's button, motion and key events share one layout, that of a button
// press; the name of each kind that is recorded, or nullptr.
const char* InputEventName(uint8_t type) {
  switch (type) {
    case XCB_BUTTON_PRESS: return "ButtonPress";
    case XCB_BUTTON_RELEASE: return "ButtonRelease";
    case XCB_MOTION_NOTIFY: return "MotionNotify";
    case XCB_KEY_PRESS: return "KeyPress";
    case XCB_KEY_RELEASE: return "KeyRelease";
    default: return nullptr;
  }
}

// Keeps the input events and client messages of the connection's queue,
// drops the rest (error events of unchecked requests, the root's
// structure notifications) so that nothing piles up.
void TakeQueuedEvents(xcb_connection_t* c) {
  while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
    uint8_t type = event->response_type & 0x7f;
    if (const char* name = InputEventName(type)) {
      auto* e = reinterpret_cast<xcb_button_press_event_t*>(event);
      g_recorded.push_back({name, e->event, e->child, e->event_x, e->event_y, e->detail, e->state, std::string()});
    } else if (type == XCB_CLIENT_MESSAGE) {
      auto* m = reinterpret_cast<xcb_client_message_event_t*>(event);
      g_recorded.push_back({"ClientMessage", m->window, XCB_WINDOW_NONE, 0, 0, 0, 0, AtomName(c, m->type)});
    }
    std::free(event);
  }
}

// Everything sent before (by any client that flushed) has been processed by
// the server when this returns, and what it sent the helper is recorded.
void RoundTrip(xcb_connection_t* c) {
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  TakeQueuedEvents(c);
}

// listenInput(window): the helper's connection selects the mouse buttons,
// pointer motion and keys on the window, as a toolkit does on its top-level
// window. X11 lets one client only select button presses on a window, so
// this fails on a window whose own client already does.
Napi::Value ListenInput(const Napi::CallbackInfo& info) {
  xcb_window_t window;
  Display* d = WindowArg(info, 0, &window) ? Connect() : nullptr;
  const uint32_t mask[] = {XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                           XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE};
  bool listening =
      d && Check(d->connection, xcb_change_window_attributes_checked(d->connection, window, XCB_CW_EVENT_MASK, mask));
  return Napi::Boolean::New(info.Env(), listening);
}

// listenRootMessages(): client messages sent to the root window, as a window
// manager gets them (a _NET_WM_MOVERESIZE asking it to move a window, say).
// Structure notifications are the mask that many clients may select there.
Napi::Value ListenRootMessages(const Napi::CallbackInfo& info) {
  Display* d = Connect();
  const uint32_t mask[] = {XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
  bool listening = d && Check(d->connection, xcb_change_window_attributes_checked(d->connection, d->screen->root,
                                                                                  XCB_CW_EVENT_MASK, mask));
  return Napi::Boolean::New(info.Env(), listening);
}

// takeEvents(): what was recorded since the last call, oldest first, after a
// round trip, as [{ type, window, child, x, y, detail, state, message }].
Napi::Value TakeEvents(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  Display* d = Connect();
  if (!d) return env.Null();
  RoundTrip(d->connection);
  Napi::Array result = Napi::Array::New(env, g_recorded.size());
  for (size_t i = 0; i < g_recorded.size(); i++) {
    const RecordedEvent& e = g_recorded[i];
    Napi::Object o = Napi::Object::New(env);
    o.Set("type", e.type);
    o.Set("window", e.window);
    o.Set("child", e.child);
    o.Set("x", e.x);
    o.Set("y", e.y);
    o.Set("detail", e.detail);
    o.Set("state", e.state);
    if (!e.message.empty()) o.Set("message", e.message);
    result.Set(static_cast<uint32_t>(i), o);
  }
  g_recorded.clear();
  return result;
}

// The window that has the keyboard focus: an id, or null for none or
// PointerRoot.
Napi::Value InputFocus(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  Display* d = Connect();
  xcb_get_input_focus_reply_t* focus =
      d ? xcb_get_input_focus_reply(d->connection, xcb_get_input_focus(d->connection), nullptr) : nullptr;
  Napi::Value result = focus && focus->focus > XCB_INPUT_FOCUS_POINTER_ROOT ? Napi::Number::New(env, focus->focus)
                                                                          : env.Null();
  std::free(focus);
  return result;
}

// setInputFocus(window): gives the window the keyboard focus, as a window
// manager does when the user picks a window.
Napi::Value SetInputFocus(const Napi::CallbackInfo& info) {
  xcb_window_t window;
  Display* d = WindowArg(info, 0, &window) ? Connect() : nullptr;
  bool focused = d && Check(d->connection, xcb_set_input_focus_checked(d->connection, XCB_INPUT_FOCUS_PARENT, window,
                                                                       XCB_CURRENT_TIME));
  return Napi::Boolean::New(info.Env(), focused);
}

// A round trip (see RoundTrip). Error events of unchecked requests are
// dropped so that they cannot pile up; recorded input is kept.
Napi::Value Sync(const Napi::CallbackInfo& info) {
  Display* d = Connect();
  if (!d) return Napi::Boolean::New(info.Env(), false);
  RoundTrip(d->connection);
  return Napi::Boolean::New(info.Env(), !xcb_connection_has_error(d->connection));
}

// repaint(window): the window's background cleared and an Expose sent to
// its owner, so that it paints itself again.
Napi::Value Repaint(const Napi::CallbackInfo& info) {
  xcb_window_t window;
  Display* d = WindowArg(info, 0, &window) ? Connect() : nullptr;
  bool repainted = d && Check(d->connection, xcb_clear_area_checked(d->connection, 1, window, 0, 0, 0, 0));
  return Napi::Boolean::New(info.Env(), repainted);
}

}  // namespace

void InitWindowing(Napi::Env env, Napi::Object exports) {
  struct Entry {
    const char* name;
    Napi::Value (*fn)(const Napi::CallbackInfo&);
  };
  static const Entry entries[] = {
      {"createHostWindow", CreateHostWindow},
      {"destroyWindow", DestroyWindow},
      {"reparent", Reparent},
      {"exists", Exists},
      {"children", Children},
      {"geometry", Geometry},
      {"mapped", Mapped},
      {"style", Style},
      {"setStyle", SetStyle},
      {"wmClass", WmClass},
      {"pixels", Pixels},
      {"sync", Sync},
      {"repaint", Repaint},
      {"listenInput", ListenInput},
      {"listenRootMessages", ListenRootMessages},
      {"takeEvents", TakeEvents},
      {"inputFocus", InputFocus},
      {"setInputFocus", SetInputFocus},
  };
  // The connection is left open until the process ends: it is shared by
  // every instance of the helper, so no single environment may close it.
  for (const Entry& entry : entries) exports.Set(entry.name, Napi::Function::New(env, entry.fn, entry.name));
}

}  // namespace lumerack_test

#endif  // _WIN32
