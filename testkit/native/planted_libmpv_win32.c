/* A libmpv-2.dll that no one meant to load: the tests drop it in the current
 * folder of a process, where Windows' ordinary DLL search would find it (as
 * libmpv-2.dll, or under the name of a DLL that libmpv loads at run time).
 * Loading it is the fault, so its DllMain leaves a mark where the test can
 * see it: a line appended to planted-loaded.txt beside the DLL, with the
 * name it was loaded by, the process's id and its executable. It exports
 * none of libmpv's functions, so whatever binds to it fails after its
 * DllMain has run. */
#include <windows.h>

#include <stdio.h>
#include <wchar.h>

static void MarkLoaded(HINSTANCE self) {
  wchar_t marker[MAX_PATH + 32];
  DWORD length = GetModuleFileNameW(self, marker, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  wchar_t* slash = wcsrchr(marker, L'\\');
  if (!slash) return;
  wchar_t name[MAX_PATH];
  wcscpy(name, slash + 1);
  wcscpy(slash + 1, L"planted-loaded.txt");
  wchar_t executable[MAX_PATH] = L"";
  GetModuleFileNameW(NULL, executable, MAX_PATH);
  FILE* file = _wfopen(marker, L"a");
  if (!file) return;
  fwprintf(file, L"%ls loaded by process %lu, %ls\n", name, GetCurrentProcessId(), executable);
  fclose(file);
}

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) MarkLoaded(self);
  return TRUE;
}
