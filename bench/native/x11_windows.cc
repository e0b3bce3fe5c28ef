// How many windows there are below some windows, on a connection of our
// own that stays open (so counting adds no file descriptor once it is made).
#include <xcb/xcb.h>

#include <cstdlib>

#include "bench.h"
#include "host_window_x11.h"
#include "napi_exports.h"

namespace lumerack_bench {
namespace {

x11_display g_display;

bool Connect() { return g_display.connection != nullptr || x11_display_open(&g_display); }

// Children of `window`, and with `depth` > 0 theirs too; -1 when the
// window has gone while we looked.
long CountWindows(xcb_window_t window, int depth) {
  xcb_query_tree_reply_t* tree =
      xcb_query_tree_reply(g_display.connection, xcb_query_tree(g_display.connection, window), nullptr);
  if (tree == nullptr) return -1;
  xcb_window_t* children = xcb_query_tree_children(tree);
  int count = xcb_query_tree_children_length(tree);
  long total = count;
  for (int i = 0; depth > 0 && i < count; ++i) {
    long below = CountWindows(children[i], depth - 1);
    if (below > 0) total += below;
  }
  std::free(tree);
  return total;
}

// The add-on's video window sits inside a host window, and libmpv's own
// window inside that: a few levels are all there is.
constexpr int kDepth = 8;

// windowCount(hostIds): every window below the given ones, which other
// processes on the same display cannot add to; null without an X server.
Napi::Value WindowCount(const Napi::CallbackInfo& info) {
  if (!Connect()) return info.Env().Null();
  Napi::Array hosts = info[0].As<Napi::Array>();
  long total = 0;
  for (uint32_t i = 0; i < hosts.Length(); ++i) {
    long below = CountWindows(hosts.Get(i).As<Napi::Number>().Uint32Value(), kDepth);
    if (below > 0) total += below;
  }
  return Napi::Number::New(info.Env(), static_cast<double>(total));
}

}  // namespace

void InitX11Windows(Napi::Env env, Napi::Object exports) {
  lumerack_testkit::ExportFunctions(env, exports, {
      {"windowCount", WindowCount},
  });
}

}  // namespace lumerack_bench
