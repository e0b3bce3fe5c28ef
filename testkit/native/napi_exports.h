// Native functions set on an add-on's exports under their JavaScript names,
// from one table: for the test helper and the benchmark's add-on.
#ifndef LUMERACK_TESTKIT_NAPI_EXPORTS_H_
#define LUMERACK_TESTKIT_NAPI_EXPORTS_H_

#include <napi.h>

#include <initializer_list>

namespace lumerack_testkit {

struct NamedFunction {
  const char* name;
  Napi::Value (*function)(const Napi::CallbackInfo&);
};

inline void ExportFunctions(Napi::Env env, Napi::Object exports, std::initializer_list<NamedFunction> functions) {
  for (const NamedFunction& named : functions)
    exports.Set(named.name, Napi::Function::New(env, named.function, named.name));
}

}  // namespace lumerack_testkit

#endif  // LUMERACK_TESTKIT_NAPI_EXPORTS_H_
