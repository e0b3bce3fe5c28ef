// The delay-load hook of every .node the package ships for Windows: the
// add-on and its libmpv loader (libmpv_preload_win32.cc). Each compiles this
// file as one of its own sources (see cmake/windows-addon.cmake), so each
// has its own copy of the hook.
#ifdef _WIN32

#include <windows.h>

#include <delayimp.h>
#include <string.h>

namespace {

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

}  // namespace

// mingw declares the hook variable without const (MSVC with it). It must be
// defined in an object file linked directly, or mingw's null default wins.
extern "C" {
PfnDliHook __pfnDliNotifyHook2 = ResolveHostModule;
}

#endif  // _WIN32
