// Module entry: registers MpvPlayer with every environment that loads us,
// and on Linux serialises libmpv's X input method calls before any player
// exists. (On Windows, delay_load_hook_win32.cc binds our Node-API imports to
// whichever module of the host process provides them.)
#include <napi.h>

#include "mpv_player.h"

#ifndef _WIN32
#include "input_method_guard.h"
#endif

namespace {

Napi::Object InitModule(Napi::Env env, Napi::Object exports) {
#ifndef _WIN32
  input_method_guard::Install();
#endif
  return MpvPlayer::Init(env, exports);
}

}  // namespace

NODE_API_MODULE(lumerack_mpv, InitModule)
