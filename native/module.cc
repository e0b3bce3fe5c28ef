// Module entry: registers MpvPlayer with every environment that loads us.
// (On Windows, node_api_host_win32.cc binds our Node-API imports to
// whichever module of the host process provides them.)
#include <napi.h>

#include "mpv_player.h"

namespace {

Napi::Object InitModule(Napi::Env env, Napi::Object exports) {
  return MpvPlayer::Init(env, exports);
}

}  // namespace

NODE_API_MODULE(lumerack_mpv, InitModule)
