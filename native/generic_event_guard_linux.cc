// libXext's generic-event list, held (see generic_event_guard.h).
#include "generic_event_guard.h"

#include <dlfcn.h>

namespace generic_event_guard {
namespace {

// Xlib's types, opaque here: Display * is a pointer and Bool an int, so no
// Xlib header is needed.
using OpenDisplay = void* (*)(const char* display_name);
using QueryGenericEvents = int (*)(void* display, int* event_base,
                                   int* error_base);

// A function of a library that libmpv loaded, or null where it is not
// loaded (libmpv without X11, or the test double).
void* LoadedFunction(const char* library, const char* name) {
  void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
  if (handle == nullptr) return nullptr;
  void* function = dlsym(handle, name);
  dlclose(handle);  // the reference NOLOAD took; libmpv keeps its own
  return function;
}

bool OpenAndEnter() {
  auto open = reinterpret_cast<OpenDisplay>(
      LoadedFunction("libX11.so.6", "XOpenDisplay"));
  auto query = reinterpret_cast<QueryGenericEvents>(
      LoadedFunction("libXext.so.6", "XGEQueryExtension"));
  if (open == nullptr || query == nullptr) return false;
  // Never closed: closing it would make it the last display again.
  void* display = open(nullptr);
  if (display == nullptr) return false;
  int event_base = 0;
  int error_base = 0;
  // Asking whether the server has the extension enters the display in the
  // list, whatever the answer.
  query(display, &event_base, &error_base);
  return true;
}

}  // namespace

bool Hold() {
  // Made once, by the first caller; others wait for it (a static's
  // initialisation is thread-safe in C++11 and needs no thread-local
  // storage, which std::call_once would bring in with ld.so).
  static const bool held = OpenAndEnter();
  return held;
}

}  // namespace generic_event_guard
