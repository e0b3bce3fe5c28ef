// Parts of the benchmark add-on, one Init function each.
#ifndef LUMERACK_BENCH_NATIVE_BENCH_H_
#define LUMERACK_BENCH_NATIVE_BENCH_H_

#include <mpv/client.h>
#include <napi.h>

#include <cstdint>
#include <string>
#include <time.h>
#include <vector>

namespace lumerack_bench {

// The clock of process.hrtime.bigint() (libuv reads CLOCK_MONOTONIC), so
// stamps taken here and in JavaScript can be subtracted.
inline int64_t MonotonicNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// A JavaScript array of strings.
inline std::vector<std::string> StringsArg(const Napi::Value& value) {
  Napi::Array array = value.As<Napi::Array>();
  std::vector<std::string> strings;
  for (uint32_t i = 0; i < array.Length(); ++i) strings.push_back(array.Get(i).As<Napi::String>().Utf8Value());
  return strings;
}

// Sets [[name, value], ...] on a handle as option strings.
inline void SetOptionStrings(mpv_handle* handle, const Napi::Array& options) {
  for (uint32_t i = 0; i < options.Length(); ++i) {
    std::vector<std::string> pair = StringsArg(options.Get(i));
    mpv_set_option_string(handle, pair[0].c_str(), pair[1].c_str());
  }
}

// mpv_* loops on handles of their own, and players of libmpv alone
// (mpv_loops.cc).
void InitMpvLoops(Napi::Env env, Napi::Object exports);
// A player of libmpv alone started as the add-on starts one (c_player.cc).
void InitCPlayer(Napi::Env env, Napi::Object exports);
#ifdef _WIN32
// Host windows at given places, and whether video shows in one (win32_frames.cc).
void InitWin32Frames(Napi::Env env, Napi::Object exports);
#else
// Wake-ups of the libmpv double fired from native threads (timed_wakeups.cc).
void InitTimedWakeups(Napi::Env env, Napi::Object exports);
// Windows below given X windows (x11_windows.cc).
void InitX11Windows(Napi::Env env, Napi::Object exports);
// Host windows at given places, and whether video shows in one (x11_frames.cc).
void InitX11Frames(Napi::Env env, Napi::Object exports);
#endif

}  // namespace lumerack_bench

#endif  // LUMERACK_BENCH_NATIVE_BENCH_H_
