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
#include "host_window_x11.h"
#include "screen_x11.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace lumerack_test {
namespace {

x11_display g_display;

// The shared connection, or nullptr when no X server can be reached.
x11_display* Connect() {
  if (g_display.connection && !xcb_connection_has_error(g_display.connection)) return &g_display;
  x11_display_close(&g_display);  // a broken connection is replaced by a new one
  return x11_display_open(&g_display) ? &g_display : nullptr;
}

// ---- Arguments ----

// A window id argument: a whole number in 1..2^32-1. Anything else is an
// invalid id, answered like an unknown window rather than with a throw.
bool WindowArg(const Napi::CallbackInfo& info, size_t index, xcb_window_t* out) {
  return UintArg(info, index, out) && *out != 0;
}

// ---- Functions ----

// createHostWindow(width, height, style, rgb): a mapped top-level window at
// 0, 0 with background 0xRRGGBB. The style is a Win32 window's: X11 windows
// have none, so it is checked and not used, and the helper takes the same
// arguments on both platforms.
Napi::Value CreateHostWindow(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  HostWindowArgs args;
  if (!TakeHostWindowArgs(info, &args)) return env.Undefined();
  x11_display* d = Connect();
  if (!d) {
    Napi::Error::New(env, "no X server reachable (is DISPLAY set?)").ThrowAsJavaScriptException();
    return env.Undefined();
  }
  x11_host_options options = {};
  options.width = static_cast<uint16_t>(args.width);
  options.height = static_cast<uint16_t>(args.height);
  options.rgb = args.rgb;
  options.title = "lumerack test host";
  xcb_window_t window = x11_host_window_create(d, &options);
  if (window == XCB_WINDOW_NONE) {
    Napi::Error::New(env, "the X server refused to create the host window").ThrowAsJavaScriptException();
    return env.Undefined();
  }
  return Napi::Number::New(env, window);
}

Napi::Value DestroyWindow(const Napi::CallbackInfo& info) {
  xcb_window_t window;
  x11_display* d = WindowArg(info, 0, &window) ? Connect() : nullptr;
  bool destroyed = d && x11_request_ok(d->connection, xcb_destroy_window_checked(d->connection, window));
  return Napi::Boolean::New(info.Env(), destroyed);
}

// reparent(window, newParent): moves the window under another parent, at
// 0, 0, as a toolkit that re-homes a widget does.
Napi::Value Reparent(const Napi::CallbackInfo& info) {
  xcb_window_t window;
  xcb_window_t parent;
  x11_display* d = WindowArg(info, 0, &window) && WindowArg(info, 1, &parent) ? Connect() : nullptr;
  bool moved = d && x11_request_ok(d->connection, xcb_reparent_window_checked(d->connection, window, parent, 0, 0));
  return Napi::Boolean::New(info.Env(), moved);
}

// Attributes of a window, or nullptr for an invalid id. Caller frees.
xcb_get_window_attributes_reply_t* Attributes(const Napi::CallbackInfo& info) {
  xcb_window_t window;
  x11_display* d = WindowArg(info, 0, &window) ? Connect() : nullptr;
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
  x11_display* d = WindowArg(info, 0, &window) ? Connect() : nullptr;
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
  x11_display* d = WindowArg(info, 0, &window) ? Connect() : nullptr;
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
xcb_get_property_reply_t* Property(x11_display* d, xcb_window_t window, xcb_atom_t name, xcb_atom_t type,
                                   uint32_t length_words) {
  return xcb_get_property_reply(d->connection, xcb_get_property(d->connection, 0, window, name, type, 0, length_words),
                                nullptr);
}

// WM_CLASS holds "instance\0class\0"; the class is returned (the instance
// when it is the only string), null when absent.
Napi::Value WmClass(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  xcb_window_t window;
  x11_display* d = WindowArg(info, 0, &window) ? Connect() : nullptr;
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
  x11_display* d = Connect();
  if (!d) return env.Null();
  x11_pixels_request request = x11_ask_pixels(d, window, static_cast<int16_t>(x), static_cast<int16_t>(y),
                                              static_cast<uint16_t>(w), static_cast<uint16_t>(h));
  Napi::Buffer<uint8_t> rgba = Napi::Buffer<uint8_t>::New(env, static_cast<size_t>(w) * h * 4);
  if (!x11_take_pixels(d, request, rgba.Data())) return env.Null();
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
  x11_display* d = WindowArg(info, 0, &window) ? Connect() : nullptr;
  const uint32_t mask[] = {XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                           XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE};
  bool listening =
      d && x11_request_ok(d->connection, xcb_change_window_attributes_checked(d->connection, window, XCB_CW_EVENT_MASK, mask));
  return Napi::Boolean::New(info.Env(), listening);
}

// listenRootMessages(): client messages sent to the root window, as a window
// manager gets them (a _NET_WM_MOVERESIZE asking it to move a window, say).
// Structure notifications are the mask that many clients may select there.
Napi::Value ListenRootMessages(const Napi::CallbackInfo& info) {
  x11_display* d = Connect();
  const uint32_t mask[] = {XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
  bool listening = d && x11_request_ok(d->connection, xcb_change_window_attributes_checked(d->connection, d->screen->root,
                                                                                  XCB_CW_EVENT_MASK, mask));
  return Napi::Boolean::New(info.Env(), listening);
}

// takeEvents(): what was recorded since the last call, oldest first, after a
// round trip, as [{ type, window, child, x, y, detail, state, message }].
Napi::Value TakeEvents(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  x11_display* d = Connect();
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
  x11_display* d = Connect();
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
  x11_display* d = WindowArg(info, 0, &window) ? Connect() : nullptr;
  bool focused = d && x11_request_ok(d->connection, xcb_set_input_focus_checked(d->connection, XCB_INPUT_FOCUS_PARENT, window,
                                                                       XCB_CURRENT_TIME));
  return Napi::Boolean::New(info.Env(), focused);
}

// rootWindow(): the screen's root window, the X11 counterpart of Win32's
// desktop window.
Napi::Value RootWindow(const Napi::CallbackInfo& info) {
  x11_display* d = Connect();
  if (!d) return info.Env().Null();
  return Napi::Number::New(info.Env(), d->screen->root);
}

// A round trip (see RoundTrip). Error events of unchecked requests are
// dropped so that they cannot pile up; recorded input is kept.
Napi::Value Sync(const Napi::CallbackInfo& info) {
  x11_display* d = Connect();
  if (!d) return Napi::Boolean::New(info.Env(), false);
  RoundTrip(d->connection);
  return Napi::Boolean::New(info.Env(), !xcb_connection_has_error(d->connection));
}

// repaint(window): the window's background cleared and an Expose sent to
// its owner, so that it paints itself again.
Napi::Value Repaint(const Napi::CallbackInfo& info) {
  xcb_window_t window;
  x11_display* d = WindowArg(info, 0, &window) ? Connect() : nullptr;
  bool repainted = d && x11_request_ok(d->connection, xcb_clear_area_checked(d->connection, 1, window, 0, 0, 0, 0));
  return Napi::Boolean::New(info.Env(), repainted);
}

}  // namespace

void InitWindowing(Napi::Env env, Napi::Object exports) {
  // The connection is left open until the process ends: it is shared by
  // every instance of the helper, so no single environment may close it.
  ExportFunctions(env, exports, {
      {"createHostWindow", CreateHostWindow},
      {"destroyWindow", DestroyWindow},
      {"reparent", Reparent},
      {"exists", Exists},
      {"children", Children},
      {"geometry", Geometry},
      {"mapped", Mapped},
      {"wmClass", WmClass},
      {"pixels", Pixels},
      {"rootWindow", RootWindow},
      {"sync", Sync},
      {"repaint", Repaint},
      {"listenInput", ListenInput},
      {"listenRootMessages", ListenRootMessages},
      {"takeEvents", TakeEvents},
      {"inputFocus", InputFocus},
      {"setInputFocus", SetInputFocus},
  });
}

}  // namespace lumerack_test

#endif  // _WIN32
