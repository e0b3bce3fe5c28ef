// The add-on's X11 window layer (native/window_x11.cc), compiled into the
// helper too, so that tests can call its Win32-shaped functions directly:
// the style bits it keeps stay inside the add-on's process, where no other
// client can read them, and this copy behaves as the add-on's does.
//
//   layerStyle(id)               GetWindowLongA(GWL_STYLE)
//   layerSetStyle(id, style)     SetWindowLongA(GWL_STYLE): the previous bits
//   layerCreateChild(id, style)  CreateWindowExA of a "Static" child over
//                                0, 0, 10 x 10: its id, or null
//   layerDestroy(id)             DestroyWindow
//   layerParent(id)              GetParent: its id, or null for none
#ifndef _WIN32

#include "helper.h"

#include <cmath>

#include "window.h"

namespace lumerack_test {
namespace {

// Any number is passed on as the layer gets it from a handle Buffer, so
// the layer's own refusals are what a test sees.
HWND HandleArg(const Napi::CallbackInfo& info, size_t index) {
  double value = index < info.Length() && info[index].IsNumber() ? info[index].As<Napi::Number>().DoubleValue() : 0;
  if (!std::isfinite(value) || value < 0 || value > 18446744073709549568.0) value = 0;
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
}

LONG StyleArg(const Napi::CallbackInfo& info, size_t index) {
  return index < info.Length() && info[index].IsNumber() ? static_cast<LONG>(info[index].As<Napi::Number>().Uint32Value())
                                                         : 0;
}

Napi::Value Bits(Napi::Env env, LONG style) { return Napi::Number::New(env, static_cast<uint32_t>(style)); }

Napi::Value LayerStyle(const Napi::CallbackInfo& info) {
  return Bits(info.Env(), GetWindowLongA(HandleArg(info, 0), GWL_STYLE));
}

Napi::Value LayerSetStyle(const Napi::CallbackInfo& info) {
  return Bits(info.Env(), SetWindowLongA(HandleArg(info, 0), GWL_STYLE, StyleArg(info, 1)));
}

Napi::Value LayerCreateChild(const Napi::CallbackInfo& info) {
  HWND child = CreateWindowExA(0, "Static", "", static_cast<DWORD>(StyleArg(info, 1)), 0, 0, 10, 10,
                               HandleArg(info, 0), nullptr, nullptr, nullptr);
  if (child == nullptr) return info.Env().Null();
  return Napi::Number::New(info.Env(), static_cast<double>(reinterpret_cast<uintptr_t>(child)));
}

Napi::Value LayerDestroy(const Napi::CallbackInfo& info) {
  return Napi::Boolean::New(info.Env(), DestroyWindow(HandleArg(info, 0)) != 0);
}

Napi::Value LayerParent(const Napi::CallbackInfo& info) {
  HWND parent = GetParent(HandleArg(info, 0));
  if (parent == nullptr) return info.Env().Null();
  return Napi::Number::New(info.Env(), static_cast<double>(reinterpret_cast<uintptr_t>(parent)));
}

}  // namespace

void InitWindowLayer(Napi::Env env, Napi::Object exports) {
  ExportFunctions(env, exports, {
      {"layerStyle", LayerStyle},
      {"layerSetStyle", LayerSetStyle},
      {"layerCreateChild", LayerCreateChild},
      {"layerDestroy", LayerDestroy},
      {"layerParent", LayerParent},
  });
}

}  // namespace lumerack_test

#endif  // _WIN32
