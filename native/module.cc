// Module entry: registers MpvPlayer with every environment that loads us,
// on Linux serialises libmpv's X input method calls before any player
// exists, and on Windows binds our Node-API imports to whichever module of
// the host process provides them.
#include <napi.h>

#include "mpv_player.h"

#ifndef _WIN32
#include "input_method_guard.h"
#endif

#ifdef _WIN32
#include <delayimp.h>
#include <string.h>
#endif

namespace {

Napi::Object InitModule(Napi::Env env, Napi::Object exports) {
#ifndef _WIN32
  input_method_guard::Install();
#endif
  return MpvPlayer::Init(env, exports);
}

#ifdef _WIN32
// Every Node-API function is imported from "node.exe" with delayed binding.
// The host that really provides them may be node.exe under another name
// (electron.exe, an app's own executable) or a libnode.dll that it embeds:
// answer the helper with that module instead of letting it load a file.
FARPROC WINAPI ResolveHostModule(unsigned notification, PDelayLoadInfo info) {
  if (notification != dliNotePreLoadLibrary) return nullptr;
  if (_stricmp(info->szDll, "node.exe") != 0) return nullptr;
  // Looked up, never loaded. The helper owns what we return: when another
  // thread bound the module first, it frees the handle it got here, so the
  // handle carries a reference of its own (GetModuleHandleExA with flags 0),
  // or that FreeLibrary could unload a libnode.dll that the embedder loaded.
  HMODULE host = nullptr;
  if (!GetModuleHandleExA(0, "libnode.dll", &host)) {
    GetModuleHandleExA(0, nullptr, &host);
  }
  return reinterpret_cast<FARPROC>(host);
}
#endif

}  // namespace

#ifdef _WIN32
// mingw declares the hook variable without const (MSVC with it). It must be
// defined in an object file linked directly, or mingw's null default wins.
extern "C" {
PfnDliHook __pfnDliNotifyHook2 = ResolveHostModule;
}
#endif

NODE_API_MODULE(lumerack_mpv, InitModule)
