#include "bench.h"

#ifndef _WIN32
#include <malloc.h>
#endif

namespace {

Napi::Object Init(Napi::Env env, Napi::Object exports) {
  lumerack_bench::InitCPlayer(env, exports);
#ifndef _WIN32
  lumerack_bench::InitMpvLoops(env, exports);
  lumerack_bench::InitTimedWakeups(env, exports);
  lumerack_bench::InitX11Windows(env, exports);
  lumerack_bench::InitX11Frames(env, exports);
  exports.Set("clockNs", Napi::Function::New(env, [](const Napi::CallbackInfo& info) {
                return Napi::BigInt::New(info.Env(), lumerack_bench::MonotonicNs());
              }));
  // What the C heap holds but does not use, given back to the system: tells
  // memory kept by the allocator from memory still in use.
  exports.Set("mallocTrim", Napi::Function::New(env, [](const Napi::CallbackInfo& info) {
                return Napi::Boolean::New(info.Env(), malloc_trim(0) != 0);
              }));
#endif
  return exports;
}

}  // namespace

NODE_API_MODULE(bench_native, Init)
