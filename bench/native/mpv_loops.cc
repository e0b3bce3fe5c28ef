// The limit the add-on is measured against: the same libmpv calls in a
// plain C loop, on an initialised idle handle of our own, with no
// JavaScript in between (each loop returns its elapsed nanoseconds); and
// players made of libmpv alone, the reference for what players leave behind.
#include <mpv/client.h>

#include <clocale>
#include <string>
#include <vector>

#include "bench.h"
#include "napi_exports.h"

namespace lumerack_bench {
namespace {

// Handles by the index JavaScript holds; a destroyed one leaves nullptr.
std::vector<mpv_handle*> g_handles;

void ThrowError(Napi::Env env, const std::string& message) {
  Napi::Error::New(env, message).ThrowAsJavaScriptException();
}

mpv_handle* HandleArg(const Napi::CallbackInfo& info) {
  uint32_t index = info[0].As<Napi::Number>().Uint32Value();
  if (index >= g_handles.size() || g_handles[index] == nullptr) {
    ThrowError(info.Env(), "no such bench handle");
    return nullptr;
  }
  return g_handles[index];
}

Napi::Value Elapsed(Napi::Env env, int64_t start) {
  return Napi::Number::New(env, static_cast<double>(MonotonicNs() - start));
}

// createHandle([[name, value], ...]): options set before mpv_initialize.
Napi::Value CreateHandle(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  setlocale(LC_NUMERIC, "C");
  mpv_handle* handle = mpv_create();
  if (handle == nullptr) {
    ThrowError(env, "mpv_create failed");
    return env.Undefined();
  }
  SetOptionStrings(handle, info[0].As<Napi::Array>());
  if (mpv_initialize(handle) < 0) {
    mpv_terminate_destroy(handle);
    ThrowError(env, "mpv_initialize failed");
    return env.Undefined();
  }
  g_handles.push_back(handle);
  return Napi::Number::New(env, static_cast<double>(g_handles.size() - 1));
}

Napi::Value DestroyHandle(const Napi::CallbackInfo& info) {
  mpv_handle* handle = HandleArg(info);
  if (handle == nullptr) return info.Env().Undefined();
  mpv_terminate_destroy(handle);
  g_handles[info[0].As<Napi::Number>().Uint32Value()] = nullptr;
  return info.Env().Undefined();
}

// Keeps this thread busy for `ns` without calling into the kernel.
void Spin(int64_t ns) {
  if (ns <= 0) return;
  int64_t until = MonotonicNs() + ns;
  while (MonotonicNs() < until) {
  }
}

// getPropertyLoop(handle, name, n[, gapNs]): what getProperty does for
// JavaScript. With gapNs, the thread spins that long between two calls, as
// it would if something ran in between (the cost of the JavaScript call).
Napi::Value GetPropertyLoop(const Napi::CallbackInfo& info) {
  mpv_handle* handle = HandleArg(info);
  if (handle == nullptr) return info.Env().Undefined();
  std::string name = info[1].As<Napi::String>().Utf8Value();
  int64_t count = info[2].As<Napi::Number>().Int64Value();
  int64_t gap = info.Length() > 3 ? info[3].As<Napi::Number>().Int64Value() : 0;
  int64_t failures = 0;
  int64_t start = MonotonicNs();
  for (int64_t i = 0; i < count; ++i) {
    Spin(gap);
    char* text = nullptr;
    if (mpv_get_property(handle, name.c_str(), MPV_FORMAT_STRING, &text) < 0) ++failures;
    mpv_free(text);
  }
  Napi::Value elapsed = Elapsed(info.Env(), start);
  if (failures > 0) ThrowError(info.Env(), "mpv_get_property failed");
  return elapsed;
}

// setPropertyLoop(handle, name, value, n[, gapNs])
Napi::Value SetPropertyLoop(const Napi::CallbackInfo& info) {
  mpv_handle* handle = HandleArg(info);
  if (handle == nullptr) return info.Env().Undefined();
  std::string name = info[1].As<Napi::String>().Utf8Value();
  std::string value = info[2].As<Napi::String>().Utf8Value();
  int64_t count = info[3].As<Napi::Number>().Int64Value();
  int64_t gap = info.Length() > 4 ? info[4].As<Napi::Number>().Int64Value() : 0;
  int64_t failures = 0;
  int64_t start = MonotonicNs();
  for (int64_t i = 0; i < count; ++i) {
    Spin(gap);
    if (mpv_set_property_string(handle, name.c_str(), value.c_str()) < 0) ++failures;
  }
  Napi::Value elapsed = Elapsed(info.Env(), start);
  if (failures > 0) ThrowError(info.Env(), "mpv_set_property_string failed");
  return elapsed;
}

// Takes what is queued now, as the add-on's drain does; returns the
// command replies among it.
int64_t DrainNow(mpv_handle* handle) {
  int64_t replies = 0;
  for (;;) {
    mpv_event* event = mpv_wait_event(handle, 0);
    if (event->event_id == MPV_EVENT_NONE) return replies;
    if (event->event_id == MPV_EVENT_COMMAND_REPLY) ++replies;
  }
}

// Waits, untimed, for the replies still on their way, so the next loop
// starts from an empty queue.
void SettleReplies(mpv_handle* handle, int64_t outstanding) {
  while (outstanding > 0) {
    mpv_event* event = mpv_wait_event(handle, 1.0);
    if (event->event_id == MPV_EVENT_NONE) return;
    if (event->event_id == MPV_EVENT_COMMAND_REPLY) --outstanding;
  }
}

// commandLoop(handle, words, n, batch[, gapNs]) -> { ns, refused }:
// mpv_command_async in batches, the queue drained with mpv_wait_event(h, 0)
// after each, as the JavaScript side lets its loop turn after each batch.
Napi::Value CommandLoop(const Napi::CallbackInfo& info) {
  mpv_handle* handle = HandleArg(info);
  if (handle == nullptr) return info.Env().Undefined();
  std::vector<std::string> words = StringsArg(info[1]);
  int64_t count = info[2].As<Napi::Number>().Int64Value();
  int64_t batch = info[3].As<Napi::Number>().Int64Value();
  int64_t gap = info.Length() > 4 ? info[4].As<Napi::Number>().Int64Value() : 0;
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  argv.push_back(nullptr);

  int64_t failures = 0;
  int64_t refused = 0;
  int64_t replies = 0;
  int64_t start = MonotonicNs();
  for (int64_t done = 0; done < count;) {
    for (int64_t i = 0; i < batch && done < count; ++i) {
      Spin(gap);
      int status = mpv_command_async(handle, 0, argv.data());
      // Too many replies outstanding: libmpv's core is behind. Wait for one
      // and send this command again.
      if (status == MPV_ERROR_EVENT_QUEUE_FULL) {
        ++refused;
        mpv_event* event = mpv_wait_event(handle, 1.0);
        if (event->event_id == MPV_EVENT_COMMAND_REPLY) ++replies;
        continue;
      }
      if (status < 0) ++failures;
      ++done;
    }
    replies += DrainNow(handle);
  }
  double elapsed = static_cast<double>(MonotonicNs() - start);
  SettleReplies(handle, count - failures - replies);
  if (failures > 0) ThrowError(info.Env(), "mpv_command_async failed");
  Napi::Object result = Napi::Object::New(info.Env());
  result.Set("ns", elapsed);
  result.Set("refused", static_cast<double>(refused));
  return result;
}

// True once the clip has shown a frame past its start or reached its end.
bool ClipHasPlayed(mpv_handle* handle) {
  double position = 0;
  if (mpv_get_property(handle, "time-pos", MPV_FORMAT_DOUBLE, &position) >= 0 && position > 0) return true;
  int eof = 0;
  return mpv_get_property(handle, "eof-reached", MPV_FORMAT_FLAG, &eof) >= 0 && eof != 0;
}

// playClip(options, clip, deadlineSeconds): a player made of libmpv alone,
// for comparison with the add-on's: created, given the options (a wid
// among them), initialised, made to play `clip` and destroyed. True when it
// played before the deadline.
Napi::Value PlayClip(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  setlocale(LC_NUMERIC, "C");
  mpv_handle* handle = mpv_create();
  if (handle == nullptr) return Napi::Boolean::New(env, false);
  SetOptionStrings(handle, info[0].As<Napi::Array>());
  std::string clip = info[1].As<Napi::String>().Utf8Value();
  int64_t deadline = MonotonicNs() + static_cast<int64_t>(info[2].As<Napi::Number>().DoubleValue() * 1e9);
  bool played = false;
  if (mpv_initialize(handle) >= 0) {
    const char* load[] = {"loadfile", clip.c_str(), nullptr};
    mpv_command(handle, load);
    while (!(played = ClipHasPlayed(handle)) && MonotonicNs() < deadline) mpv_wait_event(handle, 0.002);
  }
  mpv_terminate_destroy(handle);
  return Napi::Boolean::New(env, played);
}

}  // namespace

void InitMpvLoops(Napi::Env env, Napi::Object exports) {
  lumerack_testkit::ExportFunctions(env, exports, {
      {"createHandle", CreateHandle},
      {"destroyHandle", DestroyHandle},
      {"getPropertyLoop", GetPropertyLoop},
      {"setPropertyLoop", SetPropertyLoop},
      {"commandLoop", CommandLoop},
      {"playClip", PlayClip},
  });
}

}  // namespace lumerack_bench
