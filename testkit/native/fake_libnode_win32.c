/* A stand-in for an embedder's libnode.dll, for the tests of the add-on's
 * delay-load hook. It exports every Node-API function of node_api.def; each
 * export is a jump through a table that DllMain fills from the process's
 * main executable (a node.exe under whatever name), so an add-on bound to
 * this DLL works, and the addresses it binds lie inside this DLL, which is
 * how a test tells which module the add-on chose. The table and the jumps
 * (fake_libnode_thunks.c) are generated from node_api.def by CMake. */
#include <windows.h>

#include <stddef.h>

extern const char* const lumerack_fake_libnode_names[];
extern FARPROC lumerack_fake_libnode_targets[];

/* A Node-API function that this node.exe lacks: the call cannot be made, and
 * returning would hand the caller garbage, so the process ends here. */
static void MissingInHost(void) {
  static const char message[] = "fake libnode.dll: a Node-API function missing from the host was called\n";
  DWORD written;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), message, sizeof message - 1, &written, NULL);
  ExitProcess(70);
}

static void BindToMainExecutable(void) {
  HMODULE host = GetModuleHandleA(NULL);
  for (size_t i = 0; lumerack_fake_libnode_names[i] != NULL; i++) {
    FARPROC target = GetProcAddress(host, lumerack_fake_libnode_names[i]);
    lumerack_fake_libnode_targets[i] = target != NULL ? target : (FARPROC)MissingInHost;
  }
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) BindToMainExecutable();
  return TRUE;
}
