#include "live_players.h"

#include "mpv_player.h"

LivePlayers::~LivePlayers() {
  for (MpvPlayer* player : players_) player->ForgetLivePlayers();
}

void LivePlayers::Add(Napi::Env env, MpvPlayer* player) {
  players_.insert(player);
  if (!listening_) ListenForProcessExit(env);
}

void LivePlayers::Remove(MpvPlayer* player) { players_.erase(player); }

// process.on('exit', listener), with a listener that holds this record.
// Added on the first player rather than when the module loads, so that the
// 'exit' listeners an app adds at start-up run first and can still read
// their players. Nothing here may fail a construction: a host without a
// usable `process` only goes without the listener.
void LivePlayers::ListenForProcessExit(Napi::Env env) {
  if (env.IsExceptionPending()) return;
  listening_ = true;
  Napi::Value process = env.Global().Get("process");
  if (process.IsObject()) {
    Napi::Value on = process.As<Napi::Object>().Get("on");
    if (on.IsFunction()) {
      Napi::Function listener = Napi::Function::New(
          env, &LivePlayers::OnProcessExit, "endLivePlayers", this);
      on.As<Napi::Function>().Call(process,
                                   {Napi::String::New(env, "exit"), listener});
    }
  }
  if (env.IsExceptionPending()) env.GetAndClearPendingException();
}

Napi::Value LivePlayers::OnProcessExit(const Napi::CallbackInfo& info) {
  auto* self = static_cast<LivePlayers*>(info.Data());
  for (MpvPlayer* player : self->players_) player->EndPlayback();
  return info.Env().Undefined();
}
