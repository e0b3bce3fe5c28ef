// The test helper's own delay-load hook. The helper imports Node-API from
// "node.exe" through the same delay-import library as the add-on, and the
// tests run under a renamed node.exe, so it needs a hook too. It binds to
// the main executable only: it must not share the add-on's hook, whose
// choice of module is what the Windows tests check, and it must never bind
// to a libnode.dll that a test loads to see where the add-on binds.
#ifdef _WIN32

#include <windows.h>

#include <delayimp.h>
#include <string.h>

namespace {

FARPROC WINAPI BindToMainExecutable(unsigned notification, PDelayLoadInfo info) {
  if (notification != dliNotePreLoadLibrary || _stricmp(info->szDll, "node.exe") != 0) return nullptr;
  // A reference of its own, as the add-on's hook takes
  // (native/delay_load_hook_win32.cc).
  HMODULE executable = nullptr;
  GetModuleHandleExA(0, nullptr, &executable);
  return reinterpret_cast<FARPROC>(executable);
}

}  // namespace

// Not const: mingw declares it so (see cmake/windows-addon.cmake).
extern "C" {
PfnDliHook __pfnDliNotifyHook2 = BindToMainExecutable;
}

#endif  // _WIN32
