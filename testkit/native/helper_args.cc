// Argument checks that both platforms' parts of the helper make alike.
#include "helper.h"

#include <cmath>

namespace lumerack_test {

// Throws nothing and leaves *out untouched on failure, so the caller chooses the error.
bool UintArg(const Napi::CallbackInfo& info, size_t index, uint32_t* out, double max) {
  if (index >= info.Length() || !info[index].IsNumber()) return false;
  double value = info[index].As<Napi::Number>().DoubleValue();
  // The range is checked before the cast, which is undefined for a double outside uint32_t. 1.5
  // fails because its floor is 1.
  if (!std::isfinite(value) || value != std::floor(value) || value < 0 || value > max) return false;
  *out = static_cast<uint32_t>(value);
  return true;
}

bool TakeHostWindowArgs(const Napi::CallbackInfo& info, HostWindowArgs* args) {
  // Zero passes UintArg, so the sizes are tested again once stored; a failure can leave args
  // partly filled.
  if (UintArg(info, 0, &args->width, 32767) && UintArg(info, 1, &args->height, 32767) && args->width != 0 &&
      args->height != 0 && UintArg(info, 2, &args->style) && UintArg(info, 3, &args->rgb, 0xffffff))
    return true;
  Napi::TypeError::New(info.Env(), "createHostWindow(width, height, style, rgbColour) takes positive sizes, "
                                   "a 32-bit style and a 0xRRGGBB colour")
      .ThrowAsJavaScriptException();
  return false;
}

}  // namespace lumerack_test
