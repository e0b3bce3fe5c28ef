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
// Win32 keeps a window's style bits with the window. X11 windows have
// none, and X11 clips children by itself, so here the bits only record, in
// a table of this process's own: nothing is written to the host's window.

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "window.h"

namespace {

// X11 takes no size below 1 and keeps coordinates and sizes in 16 bits.
constexpr int kMaxCoordinate = 32767;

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

// Whether the window asked after exists: the server answers a request for
// its attributes, or gives BadWindow.
bool Answered(xcb_connection_t* xcb,
              xcb_get_window_attributes_cookie_t cookie) {
  xcb_generic_error_t* error = nullptr;
  xcb_get_window_attributes_reply_t* reply =
      xcb_get_window_attributes_reply(xcb, cookie, &error);
  std::free(error);
  std::free(reply);
  return reply != nullptr;
}

// The style bits of the windows that the player has given some: its child
// windows and their hosts; every environment's thread uses the table.
// Whenever a window is made or destroyed here, or IsWindow finds one gone
// (a host that went with our child inside), the entries of every window
// that has gone are dropped: the table holds about the live players'
// windows only.
class StyleTable {
 public:
  uint32_t Get(xcb_window_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto entry = styles_.find(id);
    return entry == styles_.end() ? 0 : entry->second;
  }

  // Returns the style it replaces.
  uint32_t Replace(xcb_window_t id, uint32_t style) {
    std::lock_guard<std::mutex> lock(mutex_);
    uint32_t& entry = styles_[id];
    uint32_t previous = entry;
    entry = style;
    return previous;
  }

  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    styles_.clear();
  }

  // Asks after every window of the table at once, so it costs one round
  // trip however many there are.
  void ForgetGoneWindows(xcb_connection_t* xcb) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::pair<xcb_window_t, xcb_get_window_attributes_cookie_t>>
        asked;
    asked.reserve(styles_.size());
    for (const auto& entry : styles_) {
      asked.emplace_back(entry.first,
                         xcb_get_window_attributes(xcb, entry.first));
    }
    for (const auto& [id, cookie] : asked) {
      if (!Answered(xcb, cookie)) styles_.erase(id);
    }
  }

 private:
  std::mutex mutex_;
  std::unordered_map<xcb_window_t, uint32_t> styles_;
};

StyleTable& Styles() {
  // Never destroyed: another environment's thread may still use it while
  // the process exits.
  static StyleTable* const table = new StyleTable();
  return *table;
}

// A connection to the display that DISPLAY names; null when none can be
// reached.
xcb_connection_t* Connect() {
  xcb_connection_t* xcb = xcb_connect(nullptr, nullptr);
  if (!xcb_connection_has_error(xcb)) return xcb;
  xcb_disconnect(xcb);
  return nullptr;
}

// The one connection of the process, shared by every environment's
// JavaScript thread (XCB serialises requests itself). It is opened on first
// use and made anew whenever there is none that works: a display that could
// not be reached at the first attach (DISPLAY not yet set, the server not
// yet up) is found at a later one, and a connection that has broken (the
// server went away) is not used again. Null when no display can be reached
// now.
//
// A broken connection is left open, never disconnected: another
// environment's thread may be inside a call on it, and XCB answers every
// call on a broken connection harmlessly, while a freed one would be a use
// after free. What it leaks (a descriptor and its buffers) goes once per
// lost server, and libmpv's own Xlib connection ends the process at that
// point anyway as soon as a video output is open.
xcb_connection_t* Xcb() {
  // Never destroyed, like the style table: another environment's thread
  // may still make a call while the process exits.
  static std::mutex* const mutex = new std::mutex();
  static xcb_connection_t* shared = nullptr;
  std::lock_guard<std::mutex> lock(*mutex);
  if (shared != nullptr && !xcb_connection_has_error(shared)) return shared;
  // The ids in the table named windows of the server that went.
  if (shared != nullptr) Styles().Clear();
  shared = Connect();
  return shared;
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

// A window that does not exist has no style, as on Win32, even if an id
// in the table once named one.
LONG GetWindowLongA(HWND window, int index) {
  if (index != GWL_STYLE || !IsWindow(window)) return 0;
  return static_cast<LONG>(Styles().Get(ToWindowId(window)));
}

LONG SetWindowLongA(HWND window, int index, LONG value) {
  if (index != GWL_STYLE || !IsWindow(window)) return 0;
  return static_cast<LONG>(
      Styles().Replace(ToWindowId(window), static_cast<uint32_t>(value)));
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
  WriteClassAndName(xcb, id, className, windowName);
  if (style & WS_VISIBLE) xcb_map_window(xcb, id);
  Finish(xcb);
  // XCB reports no request error on a connection that has broken (the
  // server went between two calls): no window was made.
  if (xcb_connection_has_error(xcb)) return nullptr;
  Styles().ForgetGoneWindows(xcb);
  Styles().Replace(id, style);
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
  Styles().ForgetGoneWindows(xcb);
  return 1;
}

BOOL IsWindow(HWND window) {
  xcb_connection_t* xcb = Xcb();
  xcb_window_t id = ToWindowId(window);
  if (xcb == nullptr || id == XCB_WINDOW_NONE) return 0;
  if (Answered(xcb, xcb_get_window_attributes(xcb, id))) return 1;
  Styles().ForgetGoneWindows(xcb);
  return 0;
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
  // A top-level window's parent is the root: Win32 has none there. But a
  // window made here as a child (WS_CHILD) of the root, with the root as
  // its host, reports the root, as Win32 reports the desktop window for a
  // WS_CHILD window made in it: the player then knows the window for its
  // own and destroys it, instead of taking it for one whose host has gone.
  xcb_window_t parent = reply->parent;
  if (parent == reply->root && !(Styles().Get(id) & WS_CHILD)) {
    parent = XCB_WINDOW_NONE;
  }
  std::free(reply);
  return ToHandle(parent);
}
