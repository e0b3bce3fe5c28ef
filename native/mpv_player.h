// MpvPlayer: one libmpv player drawing into a child window of a host window.
#ifndef LUMERACK_MPV_MPV_PLAYER_H_
#define LUMERACK_MPV_MPV_PLAYER_H_

#include <mpv/client.h>
#include <napi.h>

#include "live_players.h"
#include "window.h"

class MpvPlayer : public Napi::ObjectWrap<MpvPlayer> {
 public:
  // Defines the class on `exports` and leaves the constructor reference with
  // the environment.
  static Napi::Object Init(Napi::Env env, Napi::Object exports);

  explicit MpvPlayer(const Napi::CallbackInfo& info);
  ~MpvPlayer() override;

  // Terminates libmpv and destroys the child window, in the order the
  // platform needs; the player then answers like one without an mpv handle.
  // The destructor runs it, and so does the end of the process.
  void EndPlayback();
  // The record this player is in is going away before the player.
  void ForgetLivePlayers() { livePlayers_ = nullptr; }

 private:
  // What the add-on leaves with each environment that loads it.
  struct EnvironmentData {
    // Keeps the class constructor alive as long as the environment.
    Napi::FunctionReference constructor;
    // An object holding the Symbol under which each player's JavaScript
    // object keeps its onEvent (see DefineOnEventProperty); held through an
    // object because not every Node-API host takes a reference to a Symbol.
    Napi::ObjectReference keys;
    LivePlayers livePlayers;
  };

  // What a queued notification holds instead of the player itself. The
  // player cuts the link when it is destroyed; the thread-safe function's
  // finaliser, which runs once no notification can be delivered any more,
  // frees it. Only the JavaScript thread reads or writes it.
  struct PlayerLink {
    MpvPlayer* player;
  };

  Napi::Value Command(const Napi::CallbackInfo& info);
  Napi::Value SetProperty(const Napi::CallbackInfo& info);
  Napi::Value GetProperty(const Napi::CallbackInfo& info);
  // Answers as GetProperty does, through it: GetProperty already reads
  // libmpv's raw string form (MPV_FORMAT_STRING, not the OSD one), so a
  // "raw" read has nothing else to return.
  Napi::Value GetRawProperty(const Napi::CallbackInfo& info);
  Napi::Value Attach(const Napi::CallbackInfo& info);
  Napi::Value Resize(const Napi::CallbackInfo& info);

  // libmpv's wake-up callback, on one of libmpv's threads: posts one
  // notification and nothing else.
  static void OnMpvWakeup(void* context);
  // A notification's body, on the JavaScript thread; with no environment
  // when the function is torn down with the notification still queued. The
  // function has no JavaScript function of its own (see
  // DefineOnEventProperty).
  static void DeliverNotification(Napi::Env env, Napi::Function none,
                                  void* context, PlayerLink* link);
  // A notification carries the link itself, so posting one allocates
  // nothing and a queue dropped at teardown leaves nothing to free.
  using EventFunction =
      Napi::TypedThreadSafeFunction<void, PlayerLink,
                                    &MpvPlayer::DeliverNotification>;
  void DrainMpvEvents(Napi::Env env, Napi::Object self);

  // onEvent lives on the player's own JavaScript object, under the add-on's
  // Symbol, rather than behind a strong native reference.
  // Defines that property on `self`, once, at construction.
  static void DefineOnEventProperty(Napi::Env env, Napi::Object self,
                                    Napi::Value onEvent);
  // The function the property holds; empty when there is no key.
  static Napi::Value GetOnEventProperty(Napi::Env env, Napi::Object self);
  static void RefuseOnEvent(Napi::Env env, Napi::Value onEvent);
  // The Symbol the property is defined under; empty when the environment
  // has none.
  static Napi::Value OnEventPropertyKey(Napi::Env env);
  // The thread-safe function's finaliser.
  static void OnEventFunctionClosed(Napi::Env env, PlayerLink* link,
                                    void* context);
  void ForgetEventFunction();

  // Teardown steps (see EndPlayback).
  bool HoldsChildWindow() const;
  void AwaitLostWindowShutdown();
  bool HasVideoOutput() const;
  void TerminateMpv();

  mpv_handle* mpv_;
  // tsfn_ and link_ (below) are read by OnMpvWakeup on libmpv's threads
  // under no lock of ours, while the JavaScript thread may forget them
  // (ForgetEventFunction). Safe because mpv_set_wakeup_callback(mpv_,
  // nullptr, nullptr) waits for a wake-up already running, which libmpv does
  // though client.h does not promise it: docs/ARCHITECTURE.md, "The wake-up
  // callback's reliance on libmpv".
  EventFunction tsfn_;
  HWND hwnd_;
  HWND parentHwnd_;
  // Read on libmpv's threads beside tsfn_, under the same reliance.
  PlayerLink* link_;
  // Whether attach has called mpv_initialize, successfully or not: libmpv
  // initialises a handle once and aborts the process when asked again.
  bool initialized_;
  // Where this player is recorded as alive; null once the record is gone.
  LivePlayers* livePlayers_;
  // Whether a drain took libmpv's MPV_EVENT_SHUTDOWN: its core has stopped
  // (see AwaitLostWindowShutdown), and says so once only.
  bool mpvShutDown_;
};

#endif  // LUMERACK_MPV_MPV_PLAYER_H_
