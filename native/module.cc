// Module entry: registers MpvPlayer with every environment that loads us.
#include <napi.h>

#include "mpv_player.h"

namespace {

Napi::Object InitModule(Napi::Env env, Napi::Object exports) {
  return MpvPlayer::Init(env, exports);
}

}  // namespace

NODE_API_MODULE(lumerack_mpv, InitModule)
