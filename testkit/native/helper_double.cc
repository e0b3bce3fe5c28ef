// The double part of the helper add-on.
//
// loadDouble() opens the libmpv double by full path before the add-on is
// loaded. On Linux it is opened RTLD_GLOBAL under its soname libmpv.so.2, so
// the add-on's DT_NEEDED entry is satisfied by it instead of the system's
// libmpv; on Windows a loaded libmpv-2.dll is likewise reused by name.
//
// Besides wrapping the lmd_* control functions, the probe* functions call
// the double's mpv_* functions directly, which lets the double be tested
// without the add-on.
#include "helper.h"

#include <mpv/client.h>

#include "libmpv_double.h"

#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace lumerack_test {
namespace {

// ---- Loading a shared library: the only platform-specific part here ----

#ifdef _WIN32
void* OpenLibrary(const std::string& path, std::string* error) {
  HMODULE module = LoadLibraryA(path.c_str());
  if (!module) *error = "LoadLibraryA failed with error " + std::to_string(GetLastError());
  return reinterpret_cast<void*>(module);
}
void* FindSymbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
#else
void* OpenLibrary(const std::string& path, std::string* error) {
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!library) *error = dlerror();
  return library;
}
void* FindSymbol(void* library, const char* name) { return dlsym(library, name); }
#endif

// ---- The double's functions, resolved by name ----

#define LMD_FUNCTIONS(X)                                                                   \
  X(lmd_reset) X(lmd_set_create_null) X(lmd_set_initialize_status) X(lmd_force_status)    \
  X(lmd_clear_status) X(lmd_set_reply_error) X(lmd_queue_events) X(lmd_pending_events)    \
  X(lmd_fire_wakeups) X(lmd_wakeups_during) X(lmd_terminate_wakeups) X(lmd_start_storm)   \
  X(lmd_stop_storm) X(lmd_log_json) X(lmd_free_text) X(lmd_clear_log) X(lmd_live_handles) \
  X(lmd_last_handle_id) X(lmd_callback_count) X(lmd_unfreed_strings) X(lmd_current_thread)

#define MPV_FUNCTIONS(X)                                                                 \
  X(mpv_create) X(mpv_initialize) X(mpv_terminate_destroy) X(mpv_set_option)            \
  X(mpv_set_option_string) X(mpv_set_property_string) X(mpv_get_property) X(mpv_free) \
  X(mpv_command_async) X(mpv_set_wakeup_callback) X(mpv_wait_event)

struct DoubleApi {
#define DECLARE_POINTER(name) decltype(&::name) name = nullptr;
  LMD_FUNCTIONS(DECLARE_POINTER)
  MPV_FUNCTIONS(DECLARE_POINTER)
#undef DECLARE_POINTER
};

// One process loads one double; every add-on instance shares it.
DoubleApi g_api;
bool g_loaded = false;

// Returns the name of the first symbol missing, or an empty string.
std::string ResolveAll(void* library, DoubleApi* api) {
#define RESOLVE(name)                                                      \
  api->name = reinterpret_cast<decltype(api->name)>(FindSymbol(library, #name)); \
  if (!api->name) return #name;
  LMD_FUNCTIONS(RESOLVE)
  MPV_FUNCTIONS(RESOLVE)
#undef RESOLVE
  return std::string();
}

// ---- Argument helpers (C++ exceptions are off: throw into JS, return) ----

Napi::Value ThrowType(Napi::Env env, const std::string& message) {
  Napi::TypeError::New(env, message).ThrowAsJavaScriptException();
  return env.Undefined();
}

bool RequireLoaded(Napi::Env env) {
  if (g_loaded) return true;
  Napi::Error::New(env, "the libmpv double is not loaded; call loadDouble(path) first")
      .ThrowAsJavaScriptException();
  return false;
}

bool IntArg(const Napi::CallbackInfo& info, size_t index, int* out) {
  if (index >= info.Length() || !info[index].IsNumber()) {
    ThrowType(info.Env(), "argument " + std::to_string(index + 1) + " must be a number");
    return false;
  }
  double value = info[index].As<Napi::Number>().DoubleValue();
  if (!std::isfinite(value) || value != std::floor(value) || std::fabs(value) > 2147483647.0) {
    ThrowType(info.Env(), "argument " + std::to_string(index + 1) + " must be a 32-bit integer");
    return false;
  }
  *out = static_cast<int>(value);
  return true;
}

bool StringArg(const Napi::CallbackInfo& info, size_t index, std::string* out) {
  if (index >= info.Length() || !info[index].IsString()) {
    ThrowType(info.Env(), "argument " + std::to_string(index + 1) + " must be a string");
    return false;
  }
  *out = info[index].As<Napi::String>().Utf8Value();
  return true;
}

Napi::Value Number(Napi::Env env, double value) { return Napi::Number::New(env, value); }

// ---- loadDouble and the lmd_* wrappers ----

Napi::Value LoadDouble(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  std::string path;
  if (!StringArg(info, 0, &path)) return env.Undefined();
  if (g_loaded) return Napi::Boolean::New(env, false);  // already bound; loading again changes nothing
  std::string error;
  void* library = OpenLibrary(path, &error);
  if (!library) {
    Napi::Error::New(env, "cannot load the libmpv double " + path + ": " + error)
        .ThrowAsJavaScriptException();
    return env.Undefined();
  }
  DoubleApi api;
  std::string missing = ResolveAll(library, &api);
  if (!missing.empty()) {
    Napi::Error::New(env, path + " is not the libmpv double: " + missing + " is missing")
        .ThrowAsJavaScriptException();
    return env.Undefined();
  }
  g_api = api;
  g_loaded = true;
  return Napi::Boolean::New(env, true);
}

Napi::Value DoubleLoaded(const Napi::CallbackInfo& info) {
  return Napi::Boolean::New(info.Env(), g_loaded);
}

// moduleApiVersion(path): calls the node_api_module_get_api_version_v1
// export of an add-on (already loaded, so opening it again costs nothing).
Napi::Value ModuleApiVersion(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  std::string path;
  if (!StringArg(info, 0, &path)) return env.Undefined();
  std::string error;
  void* library = OpenLibrary(path, &error);
  if (!library) return ThrowType(env, "cannot open " + path + ": " + error);
  auto version = reinterpret_cast<int32_t (*)()>(
      FindSymbol(library, "node_api_module_get_api_version_v1"));
  if (!version) return env.Null();
  return Number(env, version());
}

// ---- libmpv's client API constants, as mpv/client.h defines them ----

// The members of mpv_event_id, mpv_error and mpv_format, named without
// their prefix (MPV_EVENT_SHUTDOWN is EVENT.SHUTDOWN). A name client.h does
// not define fails to compile, so the values tests use are libmpv's own.
#define CLIENT_EVENTS(X)                                                                         \
  X(NONE) X(SHUTDOWN) X(LOG_MESSAGE) X(GET_PROPERTY_REPLY) X(SET_PROPERTY_REPLY) X(COMMAND_REPLY) \
  X(START_FILE) X(END_FILE) X(FILE_LOADED) X(IDLE) X(TICK) X(CLIENT_MESSAGE) X(VIDEO_RECONFIG)   \
  X(AUDIO_RECONFIG) X(SEEK) X(PLAYBACK_RESTART) X(PROPERTY_CHANGE) X(QUEUE_OVERFLOW) X(HOOK)

#define CLIENT_ERRORS(X)                                                                          \
  X(SUCCESS) X(EVENT_QUEUE_FULL) X(NOMEM) X(UNINITIALIZED) X(INVALID_PARAMETER) X(OPTION_NOT_FOUND) \
  X(OPTION_FORMAT) X(OPTION_ERROR) X(PROPERTY_NOT_FOUND) X(PROPERTY_FORMAT) X(PROPERTY_UNAVAILABLE) \
  X(PROPERTY_ERROR) X(COMMAND) X(LOADING_FAILED) X(AO_INIT_FAILED) X(VO_INIT_FAILED)                \
  X(NOTHING_TO_PLAY) X(UNKNOWN_FORMAT) X(UNSUPPORTED) X(NOT_IMPLEMENTED) X(GENERIC)

#define CLIENT_FORMATS(X)                                                                   \
  X(NONE) X(STRING) X(OSD_STRING) X(FLAG) X(INT64) X(DOUBLE) X(NODE) X(NODE_ARRAY) X(NODE_MAP) \
  X(BYTE_ARRAY)

// clientApi() → { EVENT: {SHUTDOWN: 1, ...}, ERROR: {...}, FORMAT: {...} }.
Napi::Value ClientApi(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  Napi::Object events = Napi::Object::New(env);
  Napi::Object errors = Napi::Object::New(env);
  Napi::Object formats = Napi::Object::New(env);
#define SET_EVENT(name) events.Set(#name, Number(env, MPV_EVENT_##name));
#define SET_ERROR(name) errors.Set(#name, Number(env, MPV_ERROR_##name));
#define SET_FORMAT(name) formats.Set(#name, Number(env, MPV_FORMAT_##name));
  CLIENT_EVENTS(SET_EVENT)
  CLIENT_ERRORS(SET_ERROR)
  CLIENT_FORMATS(SET_FORMAT)
#undef SET_EVENT
#undef SET_ERROR
#undef SET_FORMAT
  Napi::Object api = Napi::Object::New(env);
  api.Set("EVENT", events);
  api.Set("ERROR", errors);
  api.Set("FORMAT", formats);
  return api;
}

// Wrappers taking 0..3 integers and returning the double's number (or
// undefined for void functions), generated from one shape each.
template <typename Call>
Napi::Value WithInts(const Napi::CallbackInfo& info, size_t count, Call call) {
  Napi::Env env = info.Env();
  if (!RequireLoaded(env)) return env.Undefined();
  int a[3] = {0, 0, 0};
  for (size_t i = 0; i < count; i++)
    if (!IntArg(info, i, &a[i])) return env.Undefined();
  return call(env, a);
}

Napi::Value Reset(const Napi::CallbackInfo& info) {
  return WithInts(info, 0, [](Napi::Env env, int*) { return Number(env, g_api.lmd_reset()); });
}
Napi::Value SetCreateNull(const Napi::CallbackInfo& info) {
  return WithInts(info, 1, [](Napi::Env env, int* a) {
    g_api.lmd_set_create_null(a[0]);
    return env.Undefined();
  });
}
Napi::Value SetInitializeStatus(const Napi::CallbackInfo& info) {
  return WithInts(info, 1, [](Napi::Env env, int* a) {
    g_api.lmd_set_initialize_status(a[0]);
    return env.Undefined();
  });
}
Napi::Value SetReplyError(const Napi::CallbackInfo& info) {
  return WithInts(info, 1, [](Napi::Env env, int* a) {
    g_api.lmd_set_reply_error(a[0]);
    return env.Undefined();
  });
}
Napi::Value QueueEvents(const Napi::CallbackInfo& info) {
  return WithInts(info, 3, [](Napi::Env env, int* a) {
    return Number(env, g_api.lmd_queue_events(a[0], a[1], a[2]));
  });
}
Napi::Value PendingEvents(const Napi::CallbackInfo& info) {
  return WithInts(info, 1, [](Napi::Env env, int* a) {
    return Number(env, g_api.lmd_pending_events(a[0]));
  });
}
Napi::Value FireWakeups(const Napi::CallbackInfo& info) {
  return WithInts(info, 3, [](Napi::Env env, int* a) {
    return Number(env, static_cast<double>(g_api.lmd_fire_wakeups(a[0], a[1], a[2])));
  });
}
Napi::Value TerminateWakeups(const Napi::CallbackInfo& info) {
  return WithInts(info, 2, [](Napi::Env env, int* a) {
    g_api.lmd_terminate_wakeups(a[0], a[1]);
    return env.Undefined();
  });
}
Napi::Value StartStorm(const Napi::CallbackInfo& info) {
  return WithInts(info, 2, [](Napi::Env env, int* a) {
    return Number(env, g_api.lmd_start_storm(a[0], a[1]));
  });
}
Napi::Value StopStorm(const Napi::CallbackInfo& info) {
  return WithInts(info, 1, [](Napi::Env env, int* a) {
    return Number(env, g_api.lmd_stop_storm(a[0]));
  });
}
Napi::Value ClearLog(const Napi::CallbackInfo& info) {
  return WithInts(info, 0, [](Napi::Env env, int*) {
    g_api.lmd_clear_log();
    return env.Undefined();
  });
}
Napi::Value LiveHandles(const Napi::CallbackInfo& info) {
  return WithInts(info, 0, [](Napi::Env env, int*) { return Number(env, g_api.lmd_live_handles()); });
}
Napi::Value LastHandleId(const Napi::CallbackInfo& info) {
  return WithInts(info, 0, [](Napi::Env env, int*) { return Number(env, g_api.lmd_last_handle_id()); });
}
Napi::Value CallbackCount(const Napi::CallbackInfo& info) {
  return WithInts(info, 1, [](Napi::Env env, int* a) {
    return Number(env, static_cast<double>(g_api.lmd_callback_count(a[0])));
  });
}
Napi::Value UnfreedStrings(const Napi::CallbackInfo& info) {
  return WithInts(info, 0, [](Napi::Env env, int*) { return Number(env, g_api.lmd_unfreed_strings()); });
}
Napi::Value CurrentThread(const Napi::CallbackInfo& info) {
  return WithInts(info, 0, [](Napi::Env env, int*) { return Number(env, g_api.lmd_current_thread()); });
}

// A name and two integers: forceStatus(fn, status), wakeupsDuring(fn, k, n).
Napi::Value ForceStatus(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  std::string fn;
  int status;
  if (!RequireLoaded(env) || !StringArg(info, 0, &fn) || !IntArg(info, 1, &status)) return env.Undefined();
  if (g_api.lmd_force_status(fn.c_str(), status) != 0)
    return ThrowType(env, fn + " is not a libmpv function whose status the double can force");
  return env.Undefined();
}

Napi::Value ClearStatus(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (!RequireLoaded(env)) return env.Undefined();
  if (info.Length() == 0 || info[0].IsUndefined() || info[0].IsNull()) {
    g_api.lmd_clear_status(nullptr);
    return env.Undefined();
  }
  std::string fn;
  if (StringArg(info, 0, &fn)) g_api.lmd_clear_status(fn.c_str());
  return env.Undefined();
}

Napi::Value WakeupsDuring(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  std::string fn;
  int threads, per_thread;
  if (!RequireLoaded(env) || !StringArg(info, 0, &fn) || !IntArg(info, 1, &threads) ||
      !IntArg(info, 2, &per_thread))
    return env.Undefined();
  if (g_api.lmd_wakeups_during(fn.c_str(), threads, per_thread) != 0)
    return ThrowType(env, fn + " is not one of the libmpv functions the double implements");
  return env.Undefined();
}

Napi::Value LogJson(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (!RequireLoaded(env)) return env.Undefined();
  char* json = g_api.lmd_log_json();
  Napi::String result = Napi::String::New(env, json);
  g_api.lmd_free_text(json);
  return result;
}

// ---- Probe: driving the double's mpv_* functions without the add-on ----

// What the probe's wake-up callback saw. `cleared` is set right after
// mpv_set_wakeup_callback(h, NULL, NULL) returns; a callback that finds it
// set was still running (or started) after that, which libmpv forbids.
struct ProbeWakeups {
  std::atomic<long> calls{0};
  std::atomic<long> late{0};
  std::atomic<bool> cleared{false};
};

struct Probe {
  mpv_handle* handle = nullptr;
  // Never freed while the process runs: if the double broke its promise a
  // late callback must still find valid memory to report into.
  ProbeWakeups* wakeups = new ProbeWakeups();
};

std::map<int, Probe> g_probes;  // by the double's handle id; JS thread only

void ProbeWakeup(void* ctx) {
  auto* wakeups = static_cast<ProbeWakeups*>(ctx);
  wakeups->calls++;
  // Linger so that a callback racing its own removal would still be inside
  // here when the remover marks `cleared`.
  for (int i = 0; i < 64; i++) std::this_thread::yield();
  if (wakeups->cleared.load()) wakeups->late++;
}

// Looks up the probe handle named by argument 0; throws when unknown.
mpv_handle* ProbeArg(const Napi::CallbackInfo& info, Probe** probe = nullptr) {
  int id;
  if (!RequireLoaded(info.Env()) || !IntArg(info, 0, &id)) return nullptr;
  auto found = g_probes.find(id);
  if (found == g_probes.end() || !found->second.handle) {
    ThrowType(info.Env(), "no live probe handle " + std::to_string(id));
    return nullptr;
  }
  if (probe) *probe = &found->second;
  return found->second.handle;
}

Napi::Value ProbeCreate(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (!RequireLoaded(env)) return env.Undefined();
  mpv_handle* handle = g_api.mpv_create();
  if (!handle) return env.Null();
  int id = g_api.lmd_last_handle_id();
  // Ids restart after a reset: a new handle gets fresh counters (the old
  // ones are deliberately kept alive, see Probe).
  Probe probe;
  probe.handle = handle;
  g_probes[id] = probe;
  return Number(env, id);
}

Napi::Value ProbeInitialize(const Napi::CallbackInfo& info) {
  mpv_handle* h = ProbeArg(info);
  if (!h) return info.Env().Undefined();
  return Number(info.Env(), g_api.mpv_initialize(h));
}

Napi::Value ProbeSetOptionWid(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  mpv_handle* h = ProbeArg(info);
  if (!h) return env.Undefined();
  if (info.Length() < 2 || !info[1].IsNumber()) return ThrowType(env, "wid must be a number");
  int64_t wid = info[1].As<Napi::Number>().Int64Value();
  return Number(env, g_api.mpv_set_option(h, "wid", MPV_FORMAT_INT64, &wid));
}

// probeSetOptionString / probeSetPropertyString share (id, name, value).
template <typename Setter>
Napi::Value ProbeSetString(const Napi::CallbackInfo& info, Setter setter) {
  Napi::Env env = info.Env();
  std::string name, value;
  mpv_handle* h = ProbeArg(info);
  if (!h || !StringArg(info, 1, &name) || !StringArg(info, 2, &value)) return env.Undefined();
  return Number(env, setter(h, name.c_str(), value.c_str()));
}

Napi::Value ProbeSetOptionString(const Napi::CallbackInfo& info) {
  return ProbeSetString(info, g_api.mpv_set_option_string);
}

Napi::Value ProbeSetPropertyString(const Napi::CallbackInfo& info) {
  return ProbeSetString(info, g_api.mpv_set_property_string);
}

// → {status, value}; a returned string is released with mpv_free, as the
// add-on must do.
Napi::Value ProbeGetProperty(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  std::string name;
  mpv_handle* h = ProbeArg(info);
  if (!h || !StringArg(info, 1, &name)) return env.Undefined();
  char* value = nullptr;
  int status = g_api.mpv_get_property(h, name.c_str(), MPV_FORMAT_STRING, &value);
  Napi::Object result = Napi::Object::New(env);
  result.Set("status", status);
  result.Set("value", value ? Napi::Value(Napi::String::New(env, value)) : env.Null());
  if (value) g_api.mpv_free(value);
  return result;
}

Napi::Value ProbeCommandAsync(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  int reply_id;
  mpv_handle* h = ProbeArg(info);
  if (!h || !IntArg(info, 1, &reply_id)) return env.Undefined();
  if (info.Length() < 3 || !info[2].IsArray()) return ThrowType(env, "words must be an array of strings");
  Napi::Array words = info[2].As<Napi::Array>();
  std::vector<std::string> texts;
  for (uint32_t i = 0; i < words.Length(); i++) {
    Napi::Value word = words.Get(i);
    if (!word.IsString()) return ThrowType(env, "words must be an array of strings");
    texts.push_back(word.As<Napi::String>().Utf8Value());
  }
  std::vector<const char*> args;
  for (const std::string& text : texts) args.push_back(text.c_str());
  args.push_back(nullptr);
  return Number(env, g_api.mpv_command_async(h, static_cast<uint64_t>(reply_id), args.data()));
}

// → {event, error, replyUserdata}
Napi::Value ProbeWaitEvent(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  mpv_handle* h = ProbeArg(info);
  if (!h) return env.Undefined();
  double timeout = info.Length() > 1 && info[1].IsNumber() ? info[1].As<Napi::Number>().DoubleValue() : 0;
  mpv_event* event = g_api.mpv_wait_event(h, timeout);
  Napi::Object result = Napi::Object::New(env);
  result.Set("event", static_cast<double>(event->event_id));
  result.Set("error", event->error);
  result.Set("replyUserdata", static_cast<double>(event->reply_userdata));
  return result;
}

// probeSetWakeup(id, true) installs the probe callback; (id, false) removes
// it and marks the moment the removal returned.
Napi::Value ProbeSetWakeup(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  Probe* probe = nullptr;
  mpv_handle* h = ProbeArg(info, &probe);
  if (!h) return env.Undefined();
  bool enable = info.Length() > 1 && info[1].ToBoolean().Value();
  if (enable) {
    probe->wakeups->cleared = false;
    g_api.mpv_set_wakeup_callback(h, ProbeWakeup, probe->wakeups);
  } else {
    g_api.mpv_set_wakeup_callback(h, nullptr, nullptr);
    probe->wakeups->cleared = true;
  }
  return env.Undefined();
}

// → {calls, late}; readable after the handle is terminated.
Napi::Value ProbeWakeups(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  int id;
  if (!IntArg(info, 0, &id)) return env.Undefined();
  auto found = g_probes.find(id);
  if (found == g_probes.end()) return env.Null();
  Napi::Object result = Napi::Object::New(env);
  result.Set("calls", static_cast<double>(found->second.wakeups->calls.load()));
  result.Set("late", static_cast<double>(found->second.wakeups->late.load()));
  return result;
}

Napi::Value ProbeTerminate(const Napi::CallbackInfo& info) {
  Probe* probe = nullptr;
  mpv_handle* h = ProbeArg(info, &probe);
  if (!h) return info.Env().Undefined();
  g_api.mpv_terminate_destroy(h);
  probe->handle = nullptr;
  return info.Env().Undefined();
}

}  // namespace

void InitDouble(Napi::Env env, Napi::Object exports) {
  ExportFunctions(env, exports, {
      {"loadDouble", LoadDouble},
      {"doubleLoaded", DoubleLoaded},
      {"moduleApiVersion", ModuleApiVersion},
      {"clientApi", ClientApi},
      {"reset", Reset},
      {"setCreateNull", SetCreateNull},
      {"setInitializeStatus", SetInitializeStatus},
      {"forceStatus", ForceStatus},
      {"clearStatus", ClearStatus},
      {"setReplyError", SetReplyError},
      {"queueEvents", QueueEvents},
      {"pendingEvents", PendingEvents},
      {"fireWakeups", FireWakeups},
      {"wakeupsDuring", WakeupsDuring},
      {"terminateWakeups", TerminateWakeups},
      {"startStorm", StartStorm},
      {"stopStorm", StopStorm},
      {"logJson", LogJson},
      {"clearLog", ClearLog},
      {"liveHandles", LiveHandles},
      {"lastHandleId", LastHandleId},
      {"callbackCount", CallbackCount},
      {"unfreedStrings", UnfreedStrings},
      {"currentThread", CurrentThread},
      {"probeCreate", ProbeCreate},
      {"probeInitialize", ProbeInitialize},
      {"probeSetOptionWid", ProbeSetOptionWid},
      {"probeSetOptionString", ProbeSetOptionString},
      {"probeSetPropertyString", ProbeSetPropertyString},
      {"probeGetProperty", ProbeGetProperty},
      {"probeCommandAsync", ProbeCommandAsync},
      {"probeWaitEvent", ProbeWaitEvent},
      {"probeSetWakeup", ProbeSetWakeup},
      {"probeWakeups", ProbeWakeups},
      {"probeTerminate", ProbeTerminate},
  });
}

}  // namespace lumerack_test
