// A player made of libmpv alone, started by the same steps the add-on's
// attach and loadfile take, with no JavaScript in between: the bound on
// the add-on's time to first frame. JavaScript only starts it and polls the
// host window's pixels (x11_frames.cc), as it does for the add-on's player.
#include <mpv/client.h>

#include <clocale>
#include <cstdint>
#include <string>
#include <vector>

#include "bench.h"
#include "napi_exports.h"

namespace lumerack_bench {
namespace {

std::vector<mpv_handle*> g_players;

// startCPlayer(windowId, [[name, value], ...], media[, [[name, value], ...]])
// -> index: mpv_create, the last options (what an app sets before attach),
// the host window as "wid", mpv_initialize, then the options (the add-on's
// fixed ones, set after initialisation as attach sets them) and loadfile.
// The events are left queued: the add-on's drain costs the JavaScript
// thread, not libmpv.
Napi::Value StartCPlayer(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  int64_t wid = info[0].As<Napi::Number>().Int64Value();
  Napi::Array options = info[1].As<Napi::Array>();
  std::string media = info[2].As<Napi::String>().Utf8Value();
  setlocale(LC_NUMERIC, "C");
  mpv_handle* handle = mpv_create();
  if (handle == nullptr) {
    Napi::Error::New(env, "mpv_create failed").ThrowAsJavaScriptException();
    return env.Undefined();
  }
  if (info.Length() > 3) SetOptionStrings(handle, info[3].As<Napi::Array>());
  mpv_set_option(handle, "wid", MPV_FORMAT_INT64, &wid);
  if (mpv_initialize(handle) < 0) {
    mpv_terminate_destroy(handle);
    Napi::Error::New(env, "mpv_initialize failed").ThrowAsJavaScriptException();
    return env.Undefined();
  }
  SetOptionStrings(handle, options);
  const char* load[] = {"loadfile", media.c_str(), nullptr};
  mpv_command_async(handle, 0, load);
  g_players.push_back(handle);
  return Napi::Number::New(env, static_cast<double>(g_players.size() - 1));
}

uint32_t IndexArg(const Napi::CallbackInfo& info) {
  return info[0].As<Napi::Number>().Uint32Value();
}

mpv_handle* PlayerArg(const Napi::CallbackInfo& info) {
  return IndexArg(info) < g_players.size() ? g_players[IndexArg(info)] : nullptr;
}

// Sends stop, then waits until the audio output (and, with `video`, the
// video output) is gone: the release the add-on's players get. False when
// they were still there after 5 s.
bool Release(mpv_handle* handle, bool video) {
  const char* stop[] = {"stop", nullptr};
  mpv_command_async(handle, 0, stop);
  for (int64_t deadline = MonotonicNs() + 5000000000LL; MonotonicNs() < deadline;) {
    char* vo = nullptr;
    char* ao = nullptr;
    bool voLeft = video && mpv_get_property(handle, "current-vo", MPV_FORMAT_STRING, &vo) >= 0;
    bool aoLeft = mpv_get_property(handle, "current-ao", MPV_FORMAT_STRING, &ao) >= 0;
    mpv_free(vo);
    mpv_free(ao);
    if (!voLeft && !aoLeft) return true;
    mpv_wait_event(handle, 0.001);
  }
  return false;
}

void Destroy(uint32_t index) {
  mpv_terminate_destroy(g_players[index]);
  g_players[index] = nullptr;
}

// stopCPlayer(index): stop, then wait until the video and audio outputs
// are gone, then destroy; the same release the add-on's players get. (The
// stop goes out as the add-on's commands do, asynchronously: the wait
// follows it either way.)
Napi::Value StopCPlayer(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  mpv_handle* handle = PlayerArg(info);
  if (handle == nullptr) return Napi::Boolean::New(env, false);
  bool released = Release(handle, true);
  Destroy(IndexArg(info));
  return Napi::Boolean::New(env, released);
}

// releaseCPlayer(index): stop, then wait until the audio output alone is
// gone, as the add-on's players are released on Windows (the video output
// stays with force-window=yes); destroyCPlayer(index) after the host window
// has gone, in the add-on's Windows order.
Napi::Value ReleaseCPlayer(const Napi::CallbackInfo& info) {
  mpv_handle* handle = PlayerArg(info);
  return Napi::Boolean::New(info.Env(), handle != nullptr && Release(handle, false));
}

Napi::Value DestroyCPlayer(const Napi::CallbackInfo& info) {
  if (PlayerArg(info) == nullptr) return Napi::Boolean::New(info.Env(), false);
  Destroy(IndexArg(info));
  return Napi::Boolean::New(info.Env(), true);
}

// cPlayerProperty(index, name): the property as a string, or null.
Napi::Value CPlayerProperty(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  mpv_handle* handle = PlayerArg(info);
  if (handle == nullptr) return env.Null();
  std::string name = info[1].As<Napi::String>().Utf8Value();
  char* text = nullptr;
  if (mpv_get_property(handle, name.c_str(), MPV_FORMAT_STRING, &text) < 0) return env.Null();
  Napi::String value = Napi::String::New(env, text);
  mpv_free(text);
  return value;
}

}  // namespace

void InitCPlayer(Napi::Env env, Napi::Object exports) {
  lumerack_testkit::ExportFunctions(env, exports, {
      {"startCPlayer", StartCPlayer},
      {"stopCPlayer", StopCPlayer},
      {"releaseCPlayer", ReleaseCPlayer},
      {"destroyCPlayer", DestroyCPlayer},
      {"cPlayerProperty", CPlayerProperty},
  });
}

}  // namespace lumerack_bench
