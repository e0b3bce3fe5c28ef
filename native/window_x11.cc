// The player's window operations over X11, through XCB.
//
// A window handle carries an X11 window id. The child window is a real,
// mapped InputOutput window inside the host window, and libmpv's video
// output draws into it.
//
// XCB and not Xlib: whenever libmpv's video output shuts down it puts back
// Xlib's process-wide default error handler, which exits the process on any
// X error. An X error on an Xlib connection of ours (a stale host handle,
// say) would then end the host. XCB reports errors per request instead.
//
// Win32 keeps a window's style bits with the window; here they live in a
// window property, so that another client (a test, a debugger) can read
// them back. X11 clips children by itself, so the bits only record.

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "window.h"

namespace {

constexpr char kStyleProperty[] = "_LUMERACK_WINDOW_STYLE";

// X11 takes no size below 1 and keeps coordinates and sizes in 16 bits.
constexpr int kMaxCoordinate = 32767;

struct Connection {
  xcb_connection_t* xcb = nullptr;
  xcb_atom_t style_atom = XCB_ATOM_NONE;
};

xcb_atom_t InternAtom(xcb_connection_t* xcb, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      xcb, xcb_intern_atom(xcb, 0, std::strlen(name), name), nullptr);
  if (reply == nullptr) return XCB_ATOM_NONE;
  xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

Connection Connect() {
  Connection connection;
  xcb_connection_t* xcb = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(xcb)) {
    xcb_disconnect(xcb);
    return connection;
  }
  connection.xcb = xcb;
  connection.style_atom = InternAtom(xcb, kStyleProperty);
  return connection;
}

// One connection for the process, opened on first use (every environment's
// JavaScript thread shares it; XCB serialises requests itself). Null when no
// display can be reached.
const Connection& SharedConnection() {
  static const Connection connection = Connect();
  return connection;
}

xcb_connection_t* Xcb() {
  xcb_connection_t* xcb = SharedConnection().xcb;
  if (xcb == nullptr || xcb_connection_has_error(xcb)) return nullptr;
  return xcb;
}

// Win32's window calls have taken effect when they return; other clients
// (the video output, the host) see the change at once. X11 requests go out
// asynchronously and other connections race them, so finish each call with
// a round trip. By then every error of its requests has arrived too: nothing
// selects events on our windows, so the queue holds only those errors, and
// they are dropped here instead of piling up.
void Finish(xcb_connection_t* xcb) {
  std::free(xcb_get_input_focus_reply(xcb, xcb_get_input_focus(xcb), nullptr));
  while (xcb_generic_event_t* event = xcb_poll_for_event(xcb)) {
    std::free(event);
  }
}

xcb_window_t ToWindowId(HWND window) {
  uintptr_t value = reinterpret_cast<uintptr_t>(window);
  // X11 ids have 29 bits; anything wider names no window.
  if (value > UINT32_MAX) return XCB_WINDOW_NONE;
  return static_cast<xcb_window_t>(value);
}

HWND ToHandle(xcb_window_t id) {
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(id));
}

int16_t ClampCoordinate(int value) {
  return static_cast<int16_t>(
      std::clamp(value, -kMaxCoordinate, kMaxCoordinate));
}

uint16_t ClampSize(int value) {
  return static_cast<uint16_t>(std::clamp(value, 1, kMaxCoordinate));
}

void WriteStyle(xcb_connection_t* xcb, xcb_window_t id, uint32_t style) {
  xcb_change_property(xcb, XCB_PROP_MODE_REPLACE, id, SharedConnection().style_atom,
                      XCB_ATOM_CARDINAL, 32, 1, &style);
}

void WriteClassAndName(xcb_connection_t* xcb, xcb_window_t id,
                       const char* class_name, const char* window_name) {
  if (class_name != nullptr) {
    // WM_CLASS holds instance and class name, each zero-terminated.
    size_t length = std::strlen(class_name) + 1;
    char value[2 * 256];
    if (length <= 256) {
      std::memcpy(value, class_name, length);
      std::memcpy(value + length, class_name, length);
      xcb_change_property(xcb, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_CLASS,
                          XCB_ATOM_STRING, 8, 2 * length, value);
    }
  }
  if (window_name != nullptr) {
    xcb_change_property(xcb, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME,
                        XCB_ATOM_STRING, 8, std::strlen(window_name),
                        window_name);
  }
}

// Win32 places a window after (below) `insert_after`; HWND_TOP raises it.
void AddStacking(HWND insert_after, uint16_t* mask, uint32_t* values,
                 int* count) {
  if (insert_after == HWND_TOP) {
    values[(*count)++] = XCB_STACK_MODE_ABOVE;
  } else if (insert_after == HWND_BOTTOM) {
    values[(*count)++] = XCB_STACK_MODE_BELOW;
  } else if (xcb_window_t sibling = ToWindowId(insert_after)) {
    *mask |= XCB_CONFIG_WINDOW_SIBLING;
    values[(*count)++] = sibling;
    values[(*count)++] = XCB_STACK_MODE_BELOW;
  } else {
    // HWND_TOPMOST and HWND_NOTOPMOST: X11 has no topmost band.
    values[(*count)++] = XCB_STACK_MODE_ABOVE;
  }
  *mask |= XCB_CONFIG_WINDOW_STACK_MODE;
}

}  // namespace

LONG GetWindowLongA(HWND window, int index) {
  xcb_connection_t* xcb = Xcb();
  xcb_window_t id = ToWindowId(window);
  if (xcb == nullptr || id == XCB_WINDOW_NONE || index != GWL_STYLE) return 0;
  xcb_generic_error_t* error = nullptr;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      xcb,
      xcb_get_property(xcb, 0, id, SharedConnection().style_atom, XCB_ATOM_CARDINAL, 0,
                       1),
      &error);
  std::free(error);
  if (reply == nullptr) return 0;
  uint32_t style = 0;
  if (reply->format == 32 && xcb_get_property_value_length(reply) >= 4) {
    std::memcpy(&style, xcb_get_property_value(reply), sizeof style);
  }
  std::free(reply);
  return static_cast<LONG>(style);
}

LONG SetWindowLongA(HWND window, int index, LONG value) {
  xcb_connection_t* xcb = Xcb();
  xcb_window_t id = ToWindowId(window);
  if (xcb == nullptr || id == XCB_WINDOW_NONE || index != GWL_STYLE) return 0;
  LONG previous = GetWindowLongA(window, index);
  WriteStyle(xcb, id, static_cast<uint32_t>(value));
  Finish(xcb);
  return previous;
}

HWND CreateWindowExA(DWORD /*exStyle*/, LPCSTR className, LPCSTR windowName,
                     DWORD style, int x, int y, int width, int height,
                     HWND parent, HMENU /*menu*/, HINSTANCE /*instance*/,
                     LPVOID /*param*/) {
  xcb_connection_t* xcb = Xcb();
  xcb_window_t parent_id = ToWindowId(parent);
  // Only child windows are made here: a top-level window is the host's.
  if (xcb == nullptr || parent_id == XCB_WINDOW_NONE || !(style & WS_CHILD)) {
    return nullptr;
  }
  xcb_window_t id = xcb_generate_id(xcb);
  const uint32_t background = 0;  // black until the video output draws
  xcb_void_cookie_t created = xcb_create_window_checked(
      xcb, XCB_COPY_FROM_PARENT, id, parent_id, ClampCoordinate(x),
      ClampCoordinate(y), ClampSize(width), ClampSize(height), 0,
      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL,
      &background);
  if (xcb_generic_error_t* error = xcb_request_check(xcb, created)) {
    // Most often BadWindow: the parent handle names no window.
    std::free(error);
    return nullptr;
  }
  WriteStyle(xcb, id, style);
  WriteClassAndName(xcb, id, className, windowName);
  if (style & WS_VISIBLE) xcb_map_window(xcb, id);
  Finish(xcb);
  return ToHandle(id);
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width,
                  int height, UINT flags) {
  xcb_connection_t* xcb = Xcb();
  xcb_window_t id = ToWindowId(window);
  if (xcb == nullptr || id == XCB_WINDOW_NONE) return 0;
  // Value order follows the mask bits: x, y, width, height, sibling, stack.
  uint16_t mask = 0;
  uint32_t values[6];
  int count = 0;
  if (!(flags & SWP_NOMOVE)) {
    mask |= XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y;
    values[count++] = static_cast<uint32_t>(ClampCoordinate(x));
    values[count++] = static_cast<uint32_t>(ClampCoordinate(y));
  }
  if (!(flags & SWP_NOSIZE)) {
    mask |= XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
    values[count++] = ClampSize(width);
    values[count++] = ClampSize(height);
  }
  if (!(flags & SWP_NOZORDER)) AddStacking(insertAfter, &mask, values, &count);
  if (mask != 0) xcb_configure_window(xcb, id, mask, values);
  if (flags & SWP_SHOWWINDOW) xcb_map_window(xcb, id);
  if (flags & SWP_HIDEWINDOW) xcb_unmap_window(xcb, id);
  Finish(xcb);
  return 1;
}

BOOL DestroyWindow(HWND window) {
  xcb_connection_t* xcb = Xcb();
  xcb_window_t id = ToWindowId(window);
  if (xcb == nullptr || id == XCB_WINDOW_NONE) return 0;
  xcb_destroy_window(xcb, id);
  Finish(xcb);
  return 1;
}

BOOL IsWindow(HWND window) {
  xcb_connection_t* xcb = Xcb();
  xcb_window_t id = ToWindowId(window);
  if (xcb == nullptr || id == XCB_WINDOW_NONE) return 0;
  xcb_generic_error_t* error = nullptr;
  xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
      xcb, xcb_get_window_attributes(xcb, id), &error);
  std::free(error);
  const BOOL exists = reply != nullptr;
  std::free(reply);
  return exists;
}

HWND GetParent(HWND window) {
  xcb_connection_t* xcb = Xcb();
  xcb_window_t id = ToWindowId(window);
  if (xcb == nullptr || id == XCB_WINDOW_NONE) return nullptr;
  xcb_generic_error_t* error = nullptr;
  xcb_query_tree_reply_t* reply =
      xcb_query_tree_reply(xcb, xcb_query_tree(xcb, id), &error);
  std::free(error);
  if (reply == nullptr) return nullptr;
  // A top-level window's parent is the root: Win32 has none there.
  xcb_window_t parent = reply->parent;
  if (parent == reply->root) parent = XCB_WINDOW_NONE;
  std::free(reply);
  return ToHandle(parent);
}
