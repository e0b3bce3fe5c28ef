#include "mpv_player.h"

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdint>
#include <string>
#include <vector>

#ifndef _WIN32
#include "generic_event_guard.h"
#endif

namespace {

// The options the add-on always sets once libmpv is initialised, in order.
struct FixedOption {
  const char* name;
  const char* value;
};

#ifdef _WIN32
// drag-and-drop and taskbar-progress ask libmpv's window for no OLE drop
// target and no taskbar lists (the DLL we build honours them for an
// embedded window): files dropped over the video go to the host window, as
// clicks do, and the taskbar button is the host's. Why, at length:
// docs/ARCHITECTURE.md, "The Windows fixed options".
constexpr FixedOption kFixedOptions[] = {
    {"vo", "gpu-next"},
    {"gpu-api", "d3d11"},
    {"hwdec", "d3d11va"},
    {"osc", "no"},
    {"keep-open", "yes"},
    {"idle", "yes"},
    {"ao", "wasapi"},
    {"audio-spdif", "ac3,eac3,dts,dts-hd,truehd"},
    {"audio-exclusive", "yes"},
    {"drag-and-drop", "no"},
    {"taskbar-progress", "no"},
};
#else
// The same set with Linux back-ends where the Windows rows name Windows ones:
// libmpv would accept "wasapi" here and then play no sound at all.
//
// gpu-context keeps libmpv to an X11 context, the only kind that can serve
// a child window of an X11 host. input-cursor and window-dragging let the
// mouse over the video reach the host window, as it does on Windows. No
// audio-spdif: Debian's libmpv stops at 0:00 where the output refuses
// pass-through, as most outputs do. Why each, at length:
// docs/ARCHITECTURE.md, "The Linux fixed options".
constexpr FixedOption kFixedOptions[] = {
    {"vo", "gpu-next"},
    {"gpu-api", "auto"},
    {"gpu-context", "x11egl"},
    {"hwdec", "auto-safe"},
    {"osc", "no"},
    {"keep-open", "yes"},
    {"idle", "yes"},
    {"ao", "pipewire,pulse,alsa"},
    {"audio-exclusive", "yes"},
    {"input-cursor", "no"},
    {"window-dragging", "no"},
};
#endif

constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;

// The largest width or height the child window gets. libmpv sizes its
// swapchain or framebuffer to the window, and renderers give out beyond
// their largest texture: Direct3D 11 at feature level 11 and Mesa's llvmpipe
// both stop at 16384. Larger windows ended the process (a SIGSEGV on
// llvmpipe's threads, Xlib's fatal IO error) where a layout bug in an app,
// a logical size scaled twice, was enough to ask for one.
constexpr int32_t kMaxVideoSize = 16384;

// The smallest width or height the child window gets, on every platform.
// An app that computes its rectangle before layout passes 0. libmpv's
// Direct3D 11 output cannot start in a window of 0 x 0 and drops the file
// it was opening; at 1 x 1 it starts, and a later resize shows the video.
// (X11 has no empty windows at all.)
constexpr int32_t kMinVideoSize = 1;

// How long a player whose host window went first lets libmpv take to
// notice: it has always done so within a few frames' time (see
// AwaitLostWindowShutdown).
constexpr std::chrono::milliseconds kLostWindowShutdownWait{1000};

// What command and setProperty answer when they call no libmpv function: a
// player that has no mpv handle, or setProperty with too few arguments. It
// is the add-on's own answer, -1 as it always was, and no error of
// libmpv's, although MPV_ERROR_EVENT_QUEUE_FULL has the same value (which
// mpv_command_async gives of itself once its 1000 places for events and
// pending replies are full, as a thousand commands in one turn fill them).
constexpr int kLibmpvNotCalledStatus = -1;

// JavaScript's ToString, then UTF-8. False, with the conversion's exception
// pending, when the value cannot be converted (a Symbol, a throwing
// toString).
bool ToText(const Napi::Value& value, std::string* text) {
  Napi::String string = value.ToString();
  if (string.IsEmpty()) return false;
  *text = string.Utf8Value();
  return !value.Env().IsExceptionPending();
}

// libmpv reads every text up to its first NUL. A text that holds one would
// reach libmpv as another word or path than the one the caller passed
// ("clip.mp4\0.txt"), so such a call is refused instead.
bool HasNul(const std::string& text) {
  return text.find('\0') != std::string::npos;
}

int32_t ToInt32(const Napi::Value& value) {
  return value.As<Napi::Number>().Int32Value();
}

int32_t ArgumentOr(const Napi::CallbackInfo& info, size_t index,
                   int32_t fallback) {
  return info.Length() > index ? ToInt32(info[index]) : fallback;
}

// A width or height, converted as every rectangle value is, then held to
// kMinVideoSize..kMaxVideoSize. A number beyond either bound counts as that
// bound before the conversion, which would otherwise keep its low 32 bits:
// 2**32 + 30000 would give a window of 30000 and 2**31 a negative one,
// where the caller asked for a large one, and -(2**32) + 30000 one of 30000
// where it asked for none. A value that is not a number counts as 0, with
// the conversion's TypeError pending, and so as the smallest size.
int32_t ToVideoSize(const Napi::Value& value) {
  if (value.IsNumber()) {
    const double size = value.As<Napi::Number>().DoubleValue();
    if (size > kMaxVideoSize) return kMaxVideoSize;
    if (size < kMinVideoSize) return kMinVideoSize;
  }
  return std::clamp(ToInt32(value), kMinVideoSize, kMaxVideoSize);
}

int32_t VideoSizeOr(const Napi::CallbackInfo& info, size_t index,
                    int32_t fallback) {
  return info.Length() > index ? ToVideoSize(info[index]) : fallback;
}

// Little-endian, whatever the machine's own byte order: bytes 0 to 7 of a
// Buffer of 8 or more, bytes 0 to 3 of a shorter one (an X11 window id as
// Electron gives it on Linux). The caller has checked the platform's minimum.
HWND ReadWindowHandle(const uint8_t* bytes, size_t length) {
  const size_t used = length >= 8 ? 8 : 4;
  uint64_t value = 0;
  for (size_t i = used; i-- > 0;) value = (value << 8) | bytes[i];
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
}

}  // namespace

Napi::Object MpvPlayer::Init(Napi::Env env, Napi::Object exports) {
  Napi::Function constructor = DefineClass(
      env, "MpvPlayer",
      {
          InstanceMethod("command", &MpvPlayer::Command),
          InstanceMethod("setProperty", &MpvPlayer::SetProperty),
          InstanceMethod("getProperty", &MpvPlayer::GetProperty),
          InstanceMethod("getRawProperty", &MpvPlayer::GetRawProperty),
          InstanceMethod("attach", &MpvPlayer::Attach),
          InstanceMethod("resize", &MpvPlayer::Resize),
      });
  auto* data = new EnvironmentData();
  data->constructor = Napi::Persistent(constructor);
  Napi::Object keys = Napi::Object::New(env);
  keys.Set("onEvent", Napi::Symbol::New(env, "lumerack-mpv onEvent"));
  data->keys = Napi::Persistent(keys);
  env.SetInstanceData(data);
  exports.Set("MpvPlayer", constructor);
  return exports;
}

MpvPlayer::MpvPlayer(const Napi::CallbackInfo& info)
    : Napi::ObjectWrap<MpvPlayer>(info),
      mpv_(nullptr),
      tsfn_(),
      hwnd_(nullptr),
      parentHwnd_(nullptr),
      link_(nullptr),
      initialized_(false),
      livePlayers_(nullptr),
      mpvShutDown_(false) {
  Napi::Env env = info.Env();
  // Every step runs even after an earlier one failed; the first exception
  // stays pending and the constructor trampoline undoes what was made.
  Napi::Value first = info.Length() > 0 ? info[0] : env.Undefined();
  Napi::Object options = first.ToObject();
  Napi::Value onEvent =
      options.IsEmpty() ? Napi::Value() : options.Get("onEvent");

  if (!onEvent.IsEmpty() && onEvent.IsFunction()) {
    DefineOnEventProperty(env, info.This().As<Napi::Object>(), onEvent);
    link_ = new PlayerLink{this};
    tsfn_ = EventFunction::New(env, "MpvEvents", 0, 1,
                               static_cast<void*>(nullptr),
                               &MpvPlayer::OnEventFunctionClosed, link_);
    if (tsfn_ == nullptr) {
      // No function, so no finaliser will ever free the link.
      delete link_;
      link_ = nullptr;
    }
  } else if (!onEvent.IsEmpty() && !env.IsExceptionPending()) {
    RefuseOnEvent(env, onEvent);
  }

  // libmpv refuses to create a handle unless numbers are formatted the C way.
  setlocale(LC_NUMERIC, "C");
  mpv_ = mpv_create();

  // Recorded whatever happened above: the destructor, which a failed
  // construction runs at once, takes the player out again.
  if (auto* data = env.GetInstanceData<EnvironmentData>()) {
    livePlayers_ = &data->livePlayers;
    livePlayers_->Add(env, this);
  }
}

MpvPlayer::~MpvPlayer() {
  if (livePlayers_ != nullptr) livePlayers_->Remove(this);
  // Once libmpv's handle is gone, no wake-up comes any more, so nothing
  // posts through the function released below.
  EndPlayback();
  if (link_ != nullptr) link_->player = nullptr;
  if (tsfn_ != nullptr) tsfn_.Release();
}

// ---------------------------------------------------------------------------
// Teardown

void MpvPlayer::EndPlayback() {
  // Checked first: the host may have destroyed our window with its own.
  const bool ownWindow = HoldsChildWindow();
  if (window_layer::kTeardownOrder == window_layer::TeardownOrder::kWindowFirst) {
    if (ownWindow) DestroyWindow(hwnd_);
    TerminateMpv();
  } else {
    if (hwnd_ != nullptr && !ownWindow) AwaitLostWindowShutdown();
    TerminateMpv();
    if (ownWindow) DestroyWindow(hwnd_);
  }
  hwnd_ = nullptr;
}

// Whether hwnd_ still names our child window. Once the host has destroyed
// it, a Win32 handle value may name another window, and destroying that
// would take some other program's window.
bool MpvPlayer::HoldsChildWindow() const {
  return hwnd_ != nullptr && IsWindow(hwnd_) && GetParent(hwnd_) == parentHwnd_;
}

// The host window went first and took ours, and libmpv's own window inside
// it, along. libmpv's video output learns of it from its window's
// DestroyNotify, forgets the window and shuts the core down ("Our window was
// destroyed, exiting"). Terminated before that, it would destroy the window
// that is gone, and the X error would end the process (window.h). So wait
// for the shutdown, bounded; a player whose video output never started has
// no window to lose and waits for nothing. Events taken here are dropped,
// as every drain drops them. Only a player with hwnd_ set gets here, so its
// mpv handle is alive and attach has called mpv_initialize on it.
void MpvPlayer::AwaitLostWindowShutdown() {
  if (mpvShutDown_ || !HasVideoOutput()) return;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + kLostWindowShutdownWait;
  for (;;) {
    const std::chrono::duration<double> left = deadline - Clock::now();
    if (left.count() <= 0) return;
    mpv_event* event = mpv_wait_event(mpv_, left.count());
    if (event != nullptr && event->event_id == MPV_EVENT_SHUTDOWN) {
      mpvShutDown_ = true;
      return;
    }
  }
}

bool MpvPlayer::HasVideoOutput() const {
  char* name = nullptr;
  if (mpv_get_property(mpv_, "current-vo", MPV_FORMAT_STRING, &name) < 0) {
    return false;
  }
  mpv_free(name);
  return true;
}

void MpvPlayer::TerminateMpv() {
  if (mpv_ == nullptr) return;
  mpv_terminate_destroy(mpv_);
  mpv_ = nullptr;
}

// ---------------------------------------------------------------------------
// Event bridge

void MpvPlayer::OnMpvWakeup(void* context) {
  if (context == nullptr) return;
  auto* player = static_cast<MpvPlayer*>(context);
  if (player->tsfn_ == nullptr) return;
  player->tsfn_.NonBlockingCall(player->link_);
}

void MpvPlayer::DeliverNotification(Napi::Env env, Napi::Function /*none*/,
                                    void* /*context*/, PlayerLink* link) {
  // Dropped from the queue of a function being torn down: its finaliser
  // may have freed the link already, and there is nothing to deliver.
  if (env == nullptr) return;
  // Posted while libmpv terminated the handle, delivered after the player
  // was freed: touch neither.
  if (link->player == nullptr) return;
  // The wrapper holds the player's object weakly. Once the collector has
  // taken it, the player only waits for its finaliser: there is no onEvent
  // left to call, and libmpv's handle is the destructor's.
  Napi::Object self = link->player->Value();
  if (self.IsEmpty()) return;
  link->player->DrainMpvEvents(env, self);
}

void MpvPlayer::DrainMpvEvents(Napi::Env env, Napi::Object self) {
  // Ended at process exit (in a worker, its loop may still turn once).
  if (mpv_ == nullptr) return;
  bool tookEvent = false;
  for (;;) {
    mpv_event* event = mpv_wait_event(mpv_, 0);
    if (event == nullptr || event->event_id == MPV_EVENT_NONE) break;
    if (event->event_id == MPV_EVENT_SHUTDOWN) mpvShutDown_ = true;
    tookEvent = true;
  }
  if (!tookEvent) return;
  Napi::Value onEvent = GetOnEventProperty(env, self);
  if (onEvent.IsEmpty() || !onEvent.IsFunction()) return;
  onEvent.As<Napi::Function>().Call({});
}

// A thread-safe function holds its JavaScript function through a strong
// reference from outside the JavaScript heap, for as long as the player
// lives. An onEvent that refers to its own player (a closure over
// `const player`) would then keep the player alive for good, and with it
// libmpv, the child window and the event loop. Kept on the player's own
// object instead, player and onEvent form a cycle inside the heap, which
// the collector takes as a whole. The property is read-only, hidden from
// enumeration and cannot be redefined: the function given at construction
// stays the one called.
void MpvPlayer::DefineOnEventProperty(Napi::Env env, Napi::Object self,
                                      Napi::Value onEvent) {
  Napi::Value key = OnEventPropertyKey(env);
  if (key.IsEmpty()) return;
  self.DefineProperty(
      Napi::PropertyDescriptor::Value(key, onEvent, napi_default));
}

// Handed to the host as a thread-safe function's own function, a value that
// is not a function is refused by the host itself: new MpvPlayer then throws
// the host's plain Error, as it always has, and nothing is made.
void MpvPlayer::RefuseOnEvent(Napi::Env env, Napi::Value onEvent) {
  EventFunction refused =
      EventFunction::New(env, onEvent.As<Napi::Function>(), "MpvEvents", 0, 1);
  if (refused != nullptr) refused.Release();
}

Napi::Value MpvPlayer::GetOnEventProperty(Napi::Env env,
                                          Napi::Object self) {
  Napi::Value key = OnEventPropertyKey(env);
  if (key.IsEmpty()) return key;
  return self.Get(key);
}

Napi::Value MpvPlayer::OnEventPropertyKey(Napi::Env env) {
  auto* data = env.GetInstanceData<EnvironmentData>();
  if (data == nullptr || data->keys.IsEmpty()) return Napi::Value();
  return data->keys.Value().Get("onEvent");
}

void MpvPlayer::OnEventFunctionClosed(Napi::Env /*env*/, PlayerLink* link,
                                      void* /*context*/) {
  // The host closes the function before it finalises the player when the
  // environment is torn down.
  if (link->player != nullptr) link->player->ForgetEventFunction();
  delete link;
}

void MpvPlayer::ForgetEventFunction() {
  // Clearing the callback waits for one that is running on a libmpv thread,
  // and none starts afterwards: after this nothing reads tsfn_ or link_ but
  // us. libmpv does so under its wakeup_lock; client.h does not promise it
  // (see tsfn_ in mpv_player.h for what a libmpv without the wait breaks).
  if (mpv_ != nullptr) mpv_set_wakeup_callback(mpv_, nullptr, nullptr);
  tsfn_ = EventFunction();
  link_ = nullptr;
}

// ---------------------------------------------------------------------------
// Video surface

Napi::Value MpvPlayer::Attach(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  auto result = [&env](bool value) { return Napi::Boolean::New(env, value); };

  // libmpv reads "wid" only as its video output starts: once it runs, a new
  // child window would stay black over the host, so an attach after one that
  // reached mpv_initialize changes nothing.
  if (mpv_ == nullptr || initialized_) return result(false);
  if (info.Length() < 1 || !info[0].IsBuffer()) return result(false);
  Napi::Buffer<uint8_t> buffer = info[0].As<Napi::Buffer<uint8_t>>();
  if (buffer.Data() == nullptr ||
      buffer.Length() < window_layer::kMinHostHandleBytes) {
    return result(false);
  }

  parentHwnd_ = ReadWindowHandle(buffer.Data(), buffer.Length());
  int32_t x = ArgumentOr(info, 1, 0);
  int32_t y = ArgumentOr(info, 2, 0);
  int32_t width = VideoSizeOr(info, 3, kDefaultWidth);
  int32_t height = VideoSizeOr(info, 4, kDefaultHeight);

  LONG hostStyle = GetWindowLongA(parentHwnd_, GWL_STYLE);
  SetWindowLongA(parentHwnd_, GWL_STYLE, hostStyle | WS_CLIPCHILDREN);

  hwnd_ = CreateWindowExA(0, "Static", "",
                          WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, x, y, width,
                          height, parentHwnd_, nullptr, nullptr, nullptr);
  if (hwnd_ == nullptr) return result(false);
  SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);

  int64_t wid = static_cast<int64_t>(reinterpret_cast<intptr_t>(hwnd_));
  mpv_set_option(mpv_, "wid", MPV_FORMAT_INT64, &wid);

#ifndef _WIN32
  // Before libmpv can start a video output, the first time in the process.
  generic_event_guard::Hold();
#endif

  // Counted whatever it returns: libmpv marks its core initialised before
  // the steps that can fail, and a second mpv_initialize aborts the process.
  initialized_ = true;
  if (mpv_initialize(mpv_) < 0) return result(false);

  for (const FixedOption& option : kFixedOptions) {
    mpv_set_option_string(mpv_, option.name, option.value);
  }
  mpv_set_wakeup_callback(mpv_, &MpvPlayer::OnMpvWakeup, this);
  return result(true);
}

Napi::Value MpvPlayer::Resize(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (hwnd_ == nullptr || info.Length() < 4) return env.Null();
  int32_t x = ToInt32(info[0]);
  int32_t y = ToInt32(info[1]);
  int32_t width = ToVideoSize(info[2]);
  int32_t height = ToVideoSize(info[3]);
  SetWindowPos(hwnd_, nullptr, x, y, width, height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  return env.Null();
}

// ---------------------------------------------------------------------------
// Commands and properties

Napi::Value MpvPlayer::Command(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (mpv_ == nullptr) return Napi::Number::New(env, kLibmpvNotCalledStatus);

  std::vector<std::string> words(info.Length());
  bool refused = false;
  for (size_t i = 0; i < words.size(); ++i) {
    if (!ToText(info[i], &words[i])) return Napi::Value();
    refused = refused || HasNul(words[i]);
  }
  if (refused) return Napi::Number::New(env, MPV_ERROR_INVALID_PARAMETER);
  // Asked again after the conversions, here and in the other two: a
  // toString that calls process.exit() runs the 'exit' listener that ends
  // the handle.
  if (mpv_ == nullptr) return Napi::Number::New(env, kLibmpvNotCalledStatus);

  std::vector<const char*> argv;
  argv.reserve(words.size() + 1);
  for (const std::string& word : words) argv.push_back(word.c_str());
  argv.push_back(nullptr);
  int status = mpv_command_async(mpv_, 0, argv.data());
  return Napi::Number::New(env, status);
}

Napi::Value MpvPlayer::SetProperty(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (mpv_ == nullptr || info.Length() < 2) {
    return Napi::Number::New(env, kLibmpvNotCalledStatus);
  }
  // The value is converted before the name.
  std::string value;
  std::string name;
  if (!ToText(info[1], &value) || !ToText(info[0], &name)) {
    return Napi::Value();
  }
  if (HasNul(name) || HasNul(value)) {
    return Napi::Number::New(env, MPV_ERROR_INVALID_PARAMETER);
  }
  if (mpv_ == nullptr) return Napi::Number::New(env, kLibmpvNotCalledStatus);
  int status = mpv_set_property_string(mpv_, name.c_str(), value.c_str());
  return Napi::Number::New(env, status);
}

Napi::Value MpvPlayer::GetProperty(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (mpv_ == nullptr || info.Length() < 1) return env.Null();
  std::string name;
  if (!ToText(info[0], &name)) return Napi::Value();
  if (HasNul(name) || mpv_ == nullptr) return env.Null();

  char* text = nullptr;
  int status = mpv_get_property(mpv_, name.c_str(), MPV_FORMAT_STRING, &text);
  if (status < 0 || text == nullptr) return env.Null();
  Napi::String result = Napi::String::New(env, text);
  mpv_free(text);
  return result;
}

Napi::Value MpvPlayer::GetRawProperty(const Napi::CallbackInfo& info) {
  return GetProperty(info);
}
