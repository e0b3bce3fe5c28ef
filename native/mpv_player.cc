#include "mpv_player.h"

#include <clocale>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The options the add-on always sets once libmpv is initialised, in order.
struct FixedOption {
  const char* name;
  const char* value;
};

#ifdef _WIN32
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
};
#else
// The same set with Linux back-ends where the Windows rows name Windows ones:
// libmpv would accept "wasapi" here and then play no sound at all.
constexpr FixedOption kFixedOptions[] = {
    {"vo", "gpu-next"},
    {"gpu-api", "auto"},
    {"hwdec", "auto-safe"},
    {"osc", "no"},
    {"keep-open", "yes"},
    {"idle", "yes"},
    {"ao", "pipewire,pulse,alsa"},
    {"audio-spdif", "ac3,eac3,dts,dts-hd,truehd"},
    {"audio-exclusive", "yes"},
};
#endif

constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;
constexpr size_t kHandleBytes = 8;

// What command and setProperty answer a player that has no mpv handle, or
// setProperty a call with too few arguments.
constexpr int kNoHandleStatus = -1;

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

// Bytes 0 to 7, little-endian, whatever the machine's own byte order.
HWND ReadWindowHandle(const uint8_t* bytes) {
  uint64_t value = 0;
  for (size_t i = kHandleBytes; i-- > 0;) value = (value << 8) | bytes[i];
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
  auto* reference = new Napi::FunctionReference();
  *reference = Napi::Persistent(constructor);
  env.SetInstanceData(reference);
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
      initialized_(false) {
  Napi::Env env = info.Env();
  // Every step runs even after an earlier one failed; the first exception
  // stays pending and the constructor trampoline undoes what was made.
  Napi::Value first = info.Length() > 0 ? info[0] : env.Undefined();
  Napi::Object options = first.ToObject();
  Napi::Value onEvent =
      options.IsEmpty() ? Napi::Value() : options.Get("onEvent");

  link_ = new PlayerLink{this};
  tsfn_ = EventFunction::New(
      env, onEvent.As<Napi::Function>(), "MpvEvents", 0, 1,
      static_cast<void*>(nullptr), &MpvPlayer::OnEventFunctionClosed, link_);
  if (tsfn_ == nullptr) {
    // No function, so no finaliser will ever free the link.
    delete link_;
    link_ = nullptr;
  }

  // libmpv refuses to create a handle unless numbers are formatted the C way.
  setlocale(LC_NUMERIC, "C");
  mpv_ = mpv_create();
}

MpvPlayer::~MpvPlayer() {
  // The handle goes first: libmpv's video output still uses the child
  // window while it shuts down, and on X11 a window destroyed under it ends
  // the whole process. Once mpv_terminate_destroy has returned, no wake-up
  // comes any more, so nothing posts through the function released below.
  if (mpv_ != nullptr) mpv_terminate_destroy(mpv_);
  if (hwnd_ != nullptr) DestroyWindow(hwnd_);
  if (link_ != nullptr) link_->player = nullptr;
  if (tsfn_ != nullptr) tsfn_.Release();
}

// ---------------------------------------------------------------------------
// Event bridge

void MpvPlayer::OnMpvWakeup(void* context) {
  if (context == nullptr) return;
  auto* player = static_cast<MpvPlayer*>(context);
  if (player->tsfn_ == nullptr) return;
  player->tsfn_.NonBlockingCall(player->link_);
}

void MpvPlayer::DeliverNotification(Napi::Env env, Napi::Function onEvent,
                                    void* /*context*/, PlayerLink* link) {
  // Dropped from the queue of a function being torn down: its finaliser
  // may have freed the link already, and there is nothing to deliver.
  if (env == nullptr) return;
  // Posted while libmpv terminated the handle, delivered after the player
  // was freed: touch neither.
  if (link->player == nullptr) return;
  link->player->DrainMpvEvents(env, onEvent);
}

void MpvPlayer::DrainMpvEvents(Napi::Env /*env*/, Napi::Function onEvent) {
  bool tookEvent = false;
  for (;;) {
    mpv_event* event = mpv_wait_event(mpv_, 0);
    if (event == nullptr || event->event_id == MPV_EVENT_NONE) break;
    tookEvent = true;
  }
  if (!tookEvent) return;
  if (onEvent.IsEmpty() || !onEvent.IsFunction()) return;
  onEvent.Call({});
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
  // and none starts afterwards: after this nothing reads tsfn_ but us.
  if (mpv_ != nullptr) mpv_set_wakeup_callback(mpv_, nullptr, nullptr);
  tsfn_ = EventFunction();
  link_ = nullptr;
}

// ---------------------------------------------------------------------------
// Video surface

Napi::Value MpvPlayer::Attach(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  auto result = [&env](bool value) { return Napi::Boolean::New(env, value); };

  if (mpv_ == nullptr || info.Length() < 1 || !info[0].IsBuffer()) {
    return result(false);
  }
  Napi::Buffer<uint8_t> buffer = info[0].As<Napi::Buffer<uint8_t>>();
  if (buffer.Data() == nullptr || buffer.Length() < kHandleBytes) {
    return result(false);
  }

  parentHwnd_ = ReadWindowHandle(buffer.Data());
  int32_t x = ArgumentOr(info, 1, 0);
  int32_t y = ArgumentOr(info, 2, 0);
  int32_t width = ArgumentOr(info, 3, kDefaultWidth);
  int32_t height = ArgumentOr(info, 4, kDefaultHeight);

  LONG hostStyle = GetWindowLongA(parentHwnd_, GWL_STYLE);
  SetWindowLongA(parentHwnd_, GWL_STYLE, hostStyle | WS_CLIPCHILDREN);

  // A window made by an earlier attach is no longer tracked from here on,
  // whether this one succeeds or not: it goes when its host window goes.
  hwnd_ = CreateWindowExA(0, "Static", "",
                          WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, x, y, width,
                          height, parentHwnd_, nullptr, nullptr, nullptr);
  if (hwnd_ == nullptr) return result(false);
  SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);

  int64_t wid = static_cast<int64_t>(reinterpret_cast<intptr_t>(hwnd_));
  mpv_set_option(mpv_, "wid", MPV_FORMAT_INT64, &wid);

  if (initialized_) return result(false);
  if (mpv_initialize(mpv_) < 0) return result(false);
  initialized_ = true;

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
  int32_t width = ToInt32(info[2]);
  int32_t height = ToInt32(info[3]);
  SetWindowPos(hwnd_, nullptr, x, y, width, height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  return env.Null();
}

// ---------------------------------------------------------------------------
// Commands and properties

Napi::Value MpvPlayer::Command(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (mpv_ == nullptr) return Napi::Number::New(env, kNoHandleStatus);

  std::vector<std::string> words(info.Length());
  bool refused = false;
  for (size_t i = 0; i < words.size(); ++i) {
    if (!ToText(info[i], &words[i])) return Napi::Value();
    refused = refused || HasNul(words[i]);
  }
  if (refused) return Napi::Number::New(env, MPV_ERROR_INVALID_PARAMETER);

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
    return Napi::Number::New(env, kNoHandleStatus);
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
  int status = mpv_set_property_string(mpv_, name.c_str(), value.c_str());
  return Napi::Number::New(env, status);
}

Napi::Value MpvPlayer::GetProperty(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (mpv_ == nullptr || info.Length() < 1) return env.Null();
  std::string name;
  if (!ToText(info[0], &name)) return Napi::Value();
  if (HasNul(name)) return env.Null();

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
