// lumerack_mpv_loader.node: loads libmpv-2.dll by its full path before the
// add-on loads, so that the add-on's import of "libmpv-2.dll" binds to the
// module already in the process and Windows searches no folder for it.
// (Windows resolves an import by base name to a loaded module of that name.)
//
// The add-on's own load goes through Node's LoadLibraryExW(path, NULL,
// LOAD_WITH_ALTERED_SEARCH_PATH), whose search for its imports includes the
// current folder, ahead of PATH: a libmpv-2.dll there would be loaded, and
// its DllMain run, before anything could check it. lib/load_win32.js picks
// the file; this module only loads it.
//
// It imports nothing but Windows system DLLs, and Node-API through the same
// delay-import library as the add-on (delay_load_hook_win32.cc binds it).
#include <windows.h>

#include <node_api.h>

#include <stdio.h>
#include <stdlib.h>

// No C++ runtime here (no std::string): the whole module stays a few
// kilobytes of its own around the static C runtime.
namespace {

// Windows' own text for an error code in UTF-8, without its line break.
void SystemMessage(DWORD code, char* message, int size) {
  wchar_t* text = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n' || text[length - 1] == L' ')) length--;
  int bytes = length > 0 ? WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), message, size - 1, nullptr, nullptr) : 0;
  if (bytes > 0) {
    message[bytes] = '\0';
  } else {
    snprintf(message, size, "Windows error %lu", static_cast<unsigned long>(code));
  }
  if (text) LocalFree(text);
}

// The string argument as UTF-16, to be freed with free(); null (with a
// TypeError thrown) when it is no string.
wchar_t* WideStringArgument(napi_env env, napi_value value) {
  napi_valuetype type;
  if (napi_typeof(env, value, &type) != napi_ok || type != napi_string) {
    napi_throw_type_error(env, nullptr, "the path of the DLL must be a string");
    return nullptr;
  }
  size_t length = 0;
  if (napi_get_value_string_utf16(env, value, nullptr, 0, &length) != napi_ok) return nullptr;
  auto text = static_cast<char16_t*>(malloc((length + 1) * sizeof(char16_t)));
  if (!text || napi_get_value_string_utf16(env, value, text, length + 1, &length) != napi_ok) {
    free(text);
    napi_throw_error(env, nullptr, "out of memory");
    return nullptr;
  }
  return reinterpret_cast<wchar_t*>(text);
}

// load(fullPath): loads the DLL, and keeps it loaded for the life of the
// process (the reference is never given up). Its own imports are searched
// for in its folder and in System32 only. Throws Windows' message, with
// code "ERR_DLOPEN_FAILED" as Node's own failed loads have it.
napi_value Load(napi_env env, napi_callback_info info) {
  size_t argc = 1;
  napi_value argv[1];
  if (napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr) != napi_ok) return nullptr;
  if (argc < 1) {
    napi_throw_type_error(env, nullptr, "load(fullPath) takes the path of the DLL");
    return nullptr;
  }
  wchar_t* file = WideStringArgument(env, argv[0]);
  if (!file) return nullptr;
  HMODULE module = LoadLibraryExW(file, nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  DWORD error = GetLastError();
  free(file);
  if (!module) {
    char message[1024];
    SystemMessage(error, message, sizeof message);
    napi_throw_error(env, "ERR_DLOPEN_FAILED", message);
  }
  return nullptr;
}

}  // namespace

NAPI_MODULE_INIT() {
  napi_value load;
  if (napi_create_function(env, "load", NAPI_AUTO_LENGTH, Load, nullptr, &load) != napi_ok) return nullptr;
  if (napi_set_named_property(env, exports, "load", load) != napi_ok) return nullptr;
  return exports;
}
