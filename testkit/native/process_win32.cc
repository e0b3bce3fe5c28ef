// What this Windows process holds, for tests that make and drop many
// players and benchmarks that weigh them: its threads, its windows and its
// memory, read through Toolhelp, user32 and the process's memory counters.
#ifdef _WIN32

#include "helper.h"

#include <psapi.h>
#include <tlhelp32.h>

namespace lumerack_test {
namespace {

// threadCount(): the threads of this process alive now.
Napi::Value ThreadCount(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return env.Null();
  const DWORD self = GetCurrentProcessId();
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  uint32_t count = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == self) count++;
  }
  CloseHandle(snapshot);
  return Napi::Number::New(env, count);
}

struct WindowWalk {
  DWORD process;
  uint32_t count;
};

BOOL CALLBACK CountOwnChild(HWND window, LPARAM context) {
  auto* walk = reinterpret_cast<WindowWalk*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == walk->process) walk->count++;
  return TRUE;
}

// A window and every window below it that this process owns.
void CountTree(HWND window, WindowWalk* walk) {
  CountOwnChild(window, reinterpret_cast<LPARAM>(walk));
  EnumChildWindows(window, CountOwnChild, reinterpret_cast<LPARAM>(walk));
}

// windowCount(): the windows of this process's threads, wherever they are:
// top-level ones and message-only ones (COM's apartment windows, for one),
// with all their descendants.
Napi::Value WindowCount(const Napi::CallbackInfo& info) {
  WindowWalk walk{GetCurrentProcessId(), 0};
  EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        CountTree(window, reinterpret_cast<WindowWalk*>(context));
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&walk));
  for (HWND window = FindWindowExA(HWND_MESSAGE, nullptr, nullptr, nullptr); window != nullptr;
       window = FindWindowExA(HWND_MESSAGE, window, nullptr, nullptr)) {
    CountTree(window, &walk);
  }
  return Napi::Number::New(info.Env(), walk.count);
}

// processMemory(): { private, pagefile, workingSet } in bytes: the memory
// committed for this process alone, the commit charge, and what of the
// process and its files is resident. Wine fills these from Linux's
// /proc/self/status: working set is VmRSS, pagefile RssAnon with VmSwap,
// and private stays 0.
Napi::Value ProcessMemory(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  PROCESS_MEMORY_COUNTERS_EX counters = {};
  counters.cb = sizeof counters;
  if (!K32GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                               sizeof counters)) {
    return env.Null();
  }
  Napi::Object result = Napi::Object::New(env);
  result.Set("private", static_cast<double>(counters.PrivateUsage));
  result.Set("pagefile", static_cast<double>(counters.PagefileUsage));
  result.Set("workingSet", static_cast<double>(counters.WorkingSetSize));
  return result;
}

}  // namespace

void InitProcess(Napi::Env env, Napi::Object exports) {
  ExportFunctions(env, exports, {
      {"threadCount", ThreadCount},
      {"windowCount", WindowCount},
      {"processMemory", ProcessMemory},
  });
}

}  // namespace lumerack_test

#endif  // _WIN32
