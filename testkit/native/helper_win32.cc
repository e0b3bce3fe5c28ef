// The Windows part of the helper add-on, in two parts:
//
// Host windows: real top-level windows for the add-on to embed into, and
// read-back of what the add-on did to them, under the same JavaScript names
// as helper_x11.cc. Window ids are HWNDs as numbers.
//
// Modules of the process: which DLLs are loaded, and which module a loaded
// DLL's delayed imports were bound to. The Windows tests use them to see
// where the add-on's Node-API imports went.
//
// Every function checks its window id with IsWindow first, so a wrong id
// gives null or false, as on X11, and never reaches user32 as a stale handle.
#ifdef _WIN32

#include "helper.h"
#include "host_window_win32.h"
#include "input_win32.h"
#include "screen_win32.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <delayimp.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace lumerack_test {

HWND WindowArg(const Napi::CallbackInfo& info, size_t index) {
  if (index >= info.Length() || !info[index].IsNumber()) return nullptr;
  double value = info[index].As<Napi::Number>().DoubleValue();
  if (!std::isfinite(value) || value != std::floor(value) || value < 1 || value > 9007199254740992.0) return nullptr;
  HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
  return IsWindow(window) ? window : nullptr;
}

Napi::Value WindowValue(Napi::Env env, HWND window) {
  if (window == nullptr) return env.Null();
  return Napi::Number::New(env, static_cast<double>(reinterpret_cast<uintptr_t>(window)));
}

namespace {

using lumerack_testkit::EraseHostBackground;
using lumerack_testkit::PumpMessages;
using lumerack_testkit::RegisterHostClass;

const char kHostClass[] = "LumerackTestHost";

// ---- Arguments ----

bool StringArg(const Napi::CallbackInfo& info, size_t index, std::string* out) {
  if (index >= info.Length() || !info[index].IsString()) return false;
  *out = info[index].As<Napi::String>().Utf8Value();
  return true;
}

// ---- Host windows ----

// The host paints its background in the colour it was made with, so a
// screenshot can tell it from video, and records the input it gets.
LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  RecordInputMessage(window, message, wparam, lparam);
  if (message == WM_ERASEBKGND) return EraseHostBackground(window, reinterpret_cast<HDC>(wparam));
  return DefWindowProcA(window, message, wparam, lparam);
}

// A shown top-level window whose client area is width x height, with the
// style given; user32 adds bits of its own to top-level windows (always
// WS_CLIPSIBLINGS, and WS_VISIBLE since it is shown), so tests compare a
// host's style with what style() read before, not with what they passed.
Napi::Value CreateHostWindow(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  HostWindowArgs args;
  if (!TakeHostWindowArgs(info, &args)) return env.Undefined();
  if (!RegisterHostClass(kHostClass, HostWindowProc)) {
    Napi::Error::New(env, "RegisterClassA failed with error " + std::to_string(GetLastError()))
        .ThrowAsJavaScriptException();
    return env.Undefined();
  }
  HWND window = lumerack_testkit::CreateHostWindow(kHostClass, "lumerack test host", args.style,
                                                   static_cast<int>(args.width), static_cast<int>(args.height), args.rgb);
  if (window == nullptr) {
    Napi::Error::New(env, "CreateWindowExA failed with error " + std::to_string(GetLastError()) +
                              " (under Wine: was DISPLAY set when the wineserver started?)")
        .ThrowAsJavaScriptException();
    return env.Undefined();
  }
  ShowWindow(window, SW_SHOWNOACTIVATE);
  PumpMessages();
  return WindowValue(env, window);
}

Napi::Value DestroyWindowById(const Napi::CallbackInfo& info) {
  HWND window = WindowArg(info, 0);
  bool destroyed = window != nullptr && DestroyWindow(window);
  return Napi::Boolean::New(info.Env(), destroyed);
}

// reparent(window, newParent): moves the window under another parent.
Napi::Value Reparent(const Napi::CallbackInfo& info) {
  HWND window = WindowArg(info, 0);
  HWND parent = WindowArg(info, 1);
  bool moved = window != nullptr && parent != nullptr && SetParent(window, parent) != nullptr;
  return Napi::Boolean::New(info.Env(), moved);
}

Napi::Value Exists(const Napi::CallbackInfo& info) {
  return Napi::Boolean::New(info.Env(), WindowArg(info, 0) != nullptr);
}

// WS_VISIBLE of the window itself, like X11's "mapped": true even when an
// ancestor is hidden (IsWindowVisible would say false then).
Napi::Value Mapped(const Napi::CallbackInfo& info) {
  HWND window = WindowArg(info, 0);
  if (window == nullptr) return info.Env().Null();
  return Napi::Boolean::New(info.Env(), (GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE) != 0);
}

// The direct children, topmost first: EnumChildWindows also walks
// grandchildren, so those whose parent is another window are left out.
Napi::Value Children(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  HWND window = WindowArg(info, 0);
  if (window == nullptr) return env.Null();
  struct Walk {
    HWND parent;
    std::vector<HWND> children;
  } walk{window, {}};
  EnumChildWindows(
      window,
      [](HWND child, LPARAM context) -> BOOL {
        auto* w = reinterpret_cast<Walk*>(context);
        if (GetAncestor(child, GA_PARENT) == w->parent) w->children.push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&walk));
  Napi::Array result = Napi::Array::New(env, walk.children.size());
  for (size_t i = 0; i < walk.children.size(); i++) result.Set(static_cast<uint32_t>(i), WindowValue(env, walk.children[i]));
  return result;
}

// The window's rectangle in its parent's client coordinates (screen
// coordinates for a top-level window), frame included.
Napi::Value Geometry(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  HWND window = WindowArg(info, 0);
  RECT rect;
  if (window == nullptr || !GetWindowRect(window, &rect)) return env.Null();
  HWND parent = GetAncestor(window, GA_PARENT);
  if (parent != nullptr && parent != GetDesktopWindow()) {
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rect), 2);
  }
  Napi::Object result = Napi::Object::New(env);
  result.Set("x", rect.left);
  result.Set("y", rect.top);
  result.Set("width", rect.right - rect.left);
  result.Set("height", rect.bottom - rect.top);
  return result;
}

Napi::Value Style(const Napi::CallbackInfo& info) {
  HWND window = WindowArg(info, 0);
  if (window == nullptr) return info.Env().Null();
  return Napi::Number::New(info.Env(), static_cast<uint32_t>(GetWindowLongA(window, GWL_STYLE)));
}

// Lets a test stand in for the host application changing its own style.
Napi::Value SetStyle(const Napi::CallbackInfo& info) {
  HWND window = WindowArg(info, 0);
  uint32_t style;
  if (window == nullptr || !UintArg(info, 1, &style)) return Napi::Boolean::New(info.Env(), false);
  SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(style));
  return Napi::Boolean::New(info.Env(), true);
}

// The window class name, the Win32 counterpart of WM_CLASS.
Napi::Value WindowClass(const Napi::CallbackInfo& info) {
  HWND window = WindowArg(info, 0);
  char name[256];
  int length = window != nullptr ? GetClassNameA(window, name, sizeof name) : 0;
  if (length <= 0) return info.Env().Null();
  return Napi::String::New(info.Env(), name, static_cast<size_t>(length));
}

// The parent window (GetAncestor GA_PARENT): the desktop window for a
// top-level one, null for an invalid id.
Napi::Value ParentOf(const Napi::CallbackInfo& info) {
  HWND window = WindowArg(info, 0);
  HWND parent = window != nullptr ? GetAncestor(window, GA_PARENT) : nullptr;
  return WindowValue(info.Env(), parent);
}

// rootWindow(): GetDesktopWindow().
Napi::Value RootWindow(const Napi::CallbackInfo& info) {
  return WindowValue(info.Env(), GetDesktopWindow());
}

// pixels(window, x, y, width, height): what the screen shows over that
// rectangle of the window's client area, as { width, height, data } with
// data in RGBA order, like the X11 helper's. Read from the screen (GetDC of
// the desktop), not from the window's own DC: video that libmpv draws
// through Direct3D into its own child window reaches only the screen. Null
// for an invalid window or an empty rectangle.
Napi::Value Pixels(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  HWND window = WindowArg(info, 0);
  uint32_t x, y, w, h;
  if (window == nullptr || !UintArg(info, 1, &x, 32767) || !UintArg(info, 2, &y, 32767) ||
      !UintArg(info, 3, &w, 32767) || !UintArg(info, 4, &h, 32767) || w == 0 || h == 0)
    return env.Null();
  POINT origin = {static_cast<LONG>(x), static_cast<LONG>(y)};
  if (!ClientToScreen(window, &origin)) return env.Null();
  return ScreenImage(env, origin, w, h);
}

Napi::Value Sync(const Napi::CallbackInfo& info) {
  PumpMessages();
  return Napi::Boolean::New(info.Env(), true);
}

// repaint(window): the window paints its whole client area again, now.
// Under Wine a screen shot can keep pixels that no window of the host's
// owns any more: another thread's OpenGL window, which Wine's X11 driver
// does not clip to its parent's rectangle, drawn beyond it for a moment
// while it follows its parent's resize. user32 never marks that area as
// needing paint; a repaint puts the host's own pixels back, and what a
// window really shows over the host stays on top of them.
Napi::Value Repaint(const Napi::CallbackInfo& info) {
  HWND window = WindowArg(info, 0);
  bool repainted = window != nullptr && RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  PumpMessages();
  return Napi::Boolean::New(info.Env(), repainted);
}

// ---- Modules of the process ----

std::string ModuleFileName(HMODULE module) {
  char path[MAX_PATH * 2];
  DWORD length = GetModuleFileNameA(module, path, sizeof path);
  return std::string(path, length);
}

// loadLibrary(path): LoadLibraryA; true when the module is now loaded.
Napi::Value LoadLibraryByPath(const Napi::CallbackInfo& info) {
  std::string path;
  bool loaded = StringArg(info, 0, &path) && LoadLibraryA(path.c_str()) != nullptr;
  return Napi::Boolean::New(info.Env(), loaded);
}

// freeLibrary(name): FreeLibrary on the loaded module of that name, giving
// up one reference, as an embedder that loaded it would; true when it did.
Napi::Value FreeLibraryByName(const Napi::CallbackInfo& info) {
  std::string name;
  HMODULE module = StringArg(info, 0, &name) ? GetModuleHandleA(name.c_str()) : nullptr;
  bool freed = module != nullptr && FreeLibrary(module);
  return Napi::Boolean::New(info.Env(), freed);
}

// moduleLoaded(name): whether a module of that name is in the process.
// GetModuleHandleA only looks; it never loads anything.
Napi::Value ModuleLoaded(const Napi::CallbackInfo& info) {
  std::string name;
  bool loaded = StringArg(info, 0, &name) && GetModuleHandleA(name.c_str()) != nullptr;
  return Napi::Boolean::New(info.Env(), loaded);
}

// moduleFileName(name?): the full path of a loaded module, of the main
// executable without a name; null when no such module is loaded.
Napi::Value ModuleFileNameOf(const Napi::CallbackInfo& info) {
  std::string name;
  bool named = StringArg(info, 0, &name);
  HMODULE module = GetModuleHandleA(named ? name.c_str() : nullptr);
  if (module == nullptr) return info.Env().Null();
  return Napi::String::New(info.Env(), ModuleFileName(module));
}

const IMAGE_NT_HEADERS* NtHeaders(HMODULE module) {
  auto* base = reinterpret_cast<const BYTE*>(module);
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  return nt->Signature == IMAGE_NT_SIGNATURE ? nt : nullptr;
}

bool NamesDll(const BYTE* base, DWORD image_size, DWORD name_rva, const std::string& dll) {
  if (name_rva == 0 || name_rva + dll.size() >= image_size) return false;
  auto* name = reinterpret_cast<const char*>(base + name_rva);
  return _strnicmp(name, dll.c_str(), dll.size()) == 0 && name[dll.size()] == '\0';
}

// A delay-import descriptor for `dll`: RVA-based, every table inside the
// image, the module handle slot pointer-aligned.
bool IsDelayDescriptorFor(const BYTE* base, DWORD image_size, const ImgDelayDescr* d, const std::string& dll) {
  auto inside = [image_size](DWORD rva) { return rva != 0 && rva < image_size; };
  return d->grAttrs == dlattrRva && inside(d->rvaHmod) && d->rvaHmod % sizeof(HMODULE) == 0 && inside(d->rvaIAT) &&
         inside(d->rvaINT) && NamesDll(base, image_size, d->rvaDLLName, dll);
}

// The delay-import descriptor of `module` for the DLL named `dll`. The
// directory entry is the place to look, but binutils 2.40's ld leaves it
// empty, so without one the module's sections are searched for a record
// that is a descriptor of `dll` in every field.
const ImgDelayDescr* FindDelayDescriptor(HMODULE module, const std::string& dll) {
  const IMAGE_NT_HEADERS* nt = NtHeaders(module);
  if (nt == nullptr) return nullptr;
  auto* base = reinterpret_cast<const BYTE*>(module);
  DWORD image_size = nt->OptionalHeader.SizeOfImage;
  const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT];
  if (directory.VirtualAddress != 0) {
    for (auto* d = reinterpret_cast<const ImgDelayDescr*>(base + directory.VirtualAddress); d->rvaDLLName != 0; d++) {
      if (IsDelayDescriptorFor(base, image_size, d, dll)) return d;
    }
    return nullptr;
  }
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  for (WORD i = 0; i < nt->FileHeader.NumberOfSections; i++, section++) {
    if ((section->Characteristics & IMAGE_SCN_MEM_DISCARDABLE) || section->SizeOfRawData == 0) continue;
    DWORD size = std::min(section->SizeOfRawData, section->Misc.VirtualSize);
    for (DWORD offset = 0; offset + sizeof(ImgDelayDescr) <= size; offset += sizeof(DWORD)) {
      auto* d = reinterpret_cast<const ImgDelayDescr*>(base + section->VirtualAddress + offset);
      if (IsDelayDescriptorFor(base, image_size, d, dll)) return d;
    }
  }
  return nullptr;
}

// The file of the module that holds `address`, or "" when none does.
std::string ModuleHolding(const void* address) {
  HMODULE holder = nullptr;
  DWORD flags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
  if (!GetModuleHandleExA(flags, static_cast<LPCSTR>(address), &holder)) return std::string();
  return ModuleFileName(holder);
}

// delayImport(module, dll): how the loaded `module` has bound its delayed
// imports from `dll`, read from its own image:
//   boundTo  the file of the module the delay-load helper stored for `dll`
//            (what the hook answered, or what the helper loaded), or null
//            while no import of it has been called;
//   targets  the files of the modules the import address table points into,
//            each once, in table order: an import not called yet still
//            points into `module` itself, a bound one into the module that
//            GetProcAddress found it in.
// Null when `module` is not loaded or delay-imports nothing from `dll`.
Napi::Value DelayImport(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  std::string module_name, dll;
  if (!StringArg(info, 0, &module_name) || !StringArg(info, 1, &dll)) return env.Null();
  HMODULE module = GetModuleHandleA(module_name.c_str());
  const ImgDelayDescr* descriptor = module != nullptr ? FindDelayDescriptor(module, dll) : nullptr;
  if (descriptor == nullptr) return env.Null();

  auto* base = reinterpret_cast<const BYTE*>(module);
  HMODULE bound = *reinterpret_cast<const HMODULE*>(base + descriptor->rvaHmod);
  std::vector<std::string> targets;
  for (auto* slot = reinterpret_cast<const ULONG_PTR*>(base + descriptor->rvaIAT); *slot != 0; slot++) {
    std::string holder = ModuleHolding(reinterpret_cast<const void*>(*slot));
    bool seen = false;
    for (const std::string& target : targets) seen = seen || target == holder;
    if (!seen) targets.push_back(holder);
  }

  Napi::Object result = Napi::Object::New(env);
  result.Set("boundTo", bound != nullptr ? Napi::Value(Napi::String::New(env, ModuleFileName(bound))) : env.Null());
  Napi::Array list = Napi::Array::New(env, targets.size());
  for (size_t i = 0; i < targets.size(); i++) list.Set(static_cast<uint32_t>(i), targets[i]);
  result.Set("targets", list);
  return result;
}

}  // namespace

void InitWindowing(Napi::Env env, Napi::Object exports) {
  ExportFunctions(env, exports, {
      {"createHostWindow", CreateHostWindow},
      {"destroyWindow", DestroyWindowById},
      {"reparent", Reparent},
      {"exists", Exists},
      {"children", Children},
      {"geometry", Geometry},
      {"mapped", Mapped},
      {"style", Style},
      {"setStyle", SetStyle},
      {"wmClass", WindowClass},
      {"parentOf", ParentOf},
      {"pixels", Pixels},
      {"rootWindow", RootWindow},
      {"sync", Sync},
      {"repaint", Repaint},
      {"loadLibrary", LoadLibraryByPath},
      {"freeLibrary", FreeLibraryByName},
      {"moduleLoaded", ModuleLoaded},
      {"moduleFileName", ModuleFileNameOf},
      {"delayImport", DelayImport},
  });
  InitInput(env, exports);
  InitProcess(env, exports);
  InitDrops(env, exports);
}

}  // namespace lumerack_test

#endif  // _WIN32
