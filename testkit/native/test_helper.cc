// Test-only add-on: loads the libmpv double and inspects native windows.
// It never links libmpv, so loading it cannot bind the real library.
#include "helper.h"

namespace {

Napi::Object Init(Napi::Env env, Napi::Object exports) {
  lumerack_test::InitDouble(env, exports);
  lumerack_test::InitWindowing(env, exports);
#ifndef _WIN32
  lumerack_test::InitWindowLayer(env, exports);
#endif
  return exports;
}

}  // namespace

NODE_API_MODULE(test_helper, Init)
