// The players alive in one environment, and their end at process exit.
//
// process.exit() on the main thread, and an uncaught exception, end the
// process through the C library's exit() without tearing its environment
// down: no player is finalised, and libmpv's threads would go on decoding
// and drawing while the C library and the loaded libraries run their
// exit-time clean-up under them. Node-API's environment clean-up hooks do
// not run then either; the process's 'exit' event does, before any of it.
// So the first player of an environment adds an 'exit' listener that ends
// every player still alive there.
#ifndef LUMERACK_MPV_LIVE_PLAYERS_H_
#define LUMERACK_MPV_LIVE_PLAYERS_H_

#include <napi.h>

#include <unordered_set>

class MpvPlayer;

class LivePlayers {
 public:
  LivePlayers() = default;
  LivePlayers(const LivePlayers&) = delete;
  LivePlayers& operator=(const LivePlayers&) = delete;
  // Players outliving the record (the host finalises them first, so none
  // should) are told to forget it.
  ~LivePlayers();

  // Records the player, and adds the 'exit' listener the first time.
  void Add(Napi::Env env, MpvPlayer* player);
  void Remove(MpvPlayer* player);

 private:
  void ListenForProcessExit(Napi::Env env);
  static Napi::Value OnProcessExit(const Napi::CallbackInfo& info);

  std::unordered_set<MpvPlayer*> players_;
  bool listening_ = false;
};

#endif  // LUMERACK_MPV_LIVE_PLAYERS_H_
