// See input_win32.h.
#ifdef _WIN32

#include "input_win32.h"

#include "host_window_win32.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumerack_test {
namespace {

struct RecordedMessage {
  const char* name;
  HWND window;
  int x;  // client coordinates of the window, for mouse messages
  int y;
  WPARAM wparam;
};

std::vector<RecordedMessage> g_messages;

const char* InputMessageName(UINT message) {
  switch (message) {
    case WM_MOUSEMOVE: return "WM_MOUSEMOVE";
    case WM_LBUTTONDOWN: return "WM_LBUTTONDOWN";
    case WM_LBUTTONUP: return "WM_LBUTTONUP";
    case WM_LBUTTONDBLCLK: return "WM_LBUTTONDBLCLK";
    case WM_RBUTTONDOWN: return "WM_RBUTTONDOWN";
    case WM_RBUTTONUP: return "WM_RBUTTONUP";
    case WM_MOUSEWHEEL: return "WM_MOUSEWHEEL";
    case WM_KEYDOWN: return "WM_KEYDOWN";
    case WM_KEYUP: return "WM_KEYUP";
    case WM_CHAR: return "WM_CHAR";
    case WM_SETFOCUS: return "WM_SETFOCUS";
    case WM_KILLFOCUS: return "WM_KILLFOCUS";
    default: return nullptr;
  }
}

// The pointer of a mouse message in the window's client coordinates: the
// wheel's comes in screen coordinates, the others' in client ones already.
POINT ClientPoint(HWND window, UINT message, LPARAM lparam) {
  POINT point = {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  if (message == WM_MOUSEWHEEL) ScreenToClient(window, &point);
  return point;
}

bool IsMouseMessage(UINT message) {
  return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
}

// MOUSEEVENTF_ABSOLUTE takes 0..65535 across the primary screen; Windows
// maps a value back to floor(value * width / 65536), so round up.
LONG Normalised(LONG pixel, int extent) {
  return static_cast<LONG>((static_cast<LONGLONG>(pixel) * 65536 + extent - 1) / extent);
}

INPUT MouseInput(DWORD flags, LONG x = 0, LONG y = 0, DWORD data = 0) {
  INPUT input = {};
  input.type = INPUT_MOUSE;
  input.mi.dx = x;
  input.mi.dy = y;
  input.mi.mouseData = data;
  input.mi.dwFlags = flags;
  return input;
}

INPUT KeyInput(WORD vk, bool up) {
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = vk;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return input;
}

int Int(const Napi::Object& step, const char* name) {
  return step.Get(name).As<Napi::Number>().Int32Value();
}

// One step of sendInput: false for a step it does not know.
bool AppendStep(const Napi::Object& step, std::vector<INPUT>* inputs) {
  std::string kind = step.Get("type").ToString().Utf8Value();
  if (kind == "move") {
    LONG x = Normalised(Int(step, "x"), GetSystemMetrics(SM_CXSCREEN));
    LONG y = Normalised(Int(step, "y"), GetSystemMetrics(SM_CYSCREEN));
    inputs->push_back(MouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, x, y));
  } else if (kind == "down") {
    inputs->push_back(MouseInput(MOUSEEVENTF_LEFTDOWN));
  } else if (kind == "up") {
    inputs->push_back(MouseInput(MOUSEEVENTF_LEFTUP));
  } else if (kind == "wheel") {
    inputs->push_back(MouseInput(MOUSEEVENTF_WHEEL, 0, 0, static_cast<DWORD>(Int(step, "delta"))));
  } else if (kind == "key") {
    WORD vk = static_cast<WORD>(Int(step, "vk"));
    inputs->push_back(KeyInput(vk, false));
    inputs->push_back(KeyInput(vk, true));
  } else {
    return false;
  }
  return true;
}

// sendInput(steps): the steps, in one SendInput call, as the mouse and the
// keyboard would send them: { type: 'move', x, y } in screen pixels,
// { type: 'down' } and { type: 'up' } of the left button, { type: 'wheel',
// delta }, { type: 'key', vk } (pressed and released). Returns how many
// inputs Windows took.
Napi::Value SendInputSteps(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() < 1 || !info[0].IsArray()) {
    Napi::TypeError::New(env, "sendInput(steps) takes an array").ThrowAsJavaScriptException();
    return env.Undefined();
  }
  Napi::Array steps = info[0].As<Napi::Array>();
  std::vector<INPUT> inputs;
  for (uint32_t i = 0; i < steps.Length(); i++) {
    Napi::Value step = steps.Get(i);
    if (!step.IsObject() || !AppendStep(step.As<Napi::Object>(), &inputs)) {
      Napi::TypeError::New(env, "sendInput: unknown step " + std::to_string(i)).ThrowAsJavaScriptException();
      return env.Undefined();
    }
  }
  UINT sent = inputs.empty() ? 0 : SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  return Napi::Number::New(env, sent);
}

// takeMessages(): the recorded messages since the last call, oldest first,
// as [{ message, window, x, y, wparam }]; x and y for mouse messages only.
// Takes this thread's queued messages first.
Napi::Value TakeMessages(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  lumerack_testkit::PumpMessages();
  Napi::Array result = Napi::Array::New(env, g_messages.size());
  for (size_t i = 0; i < g_messages.size(); i++) {
    const RecordedMessage& m = g_messages[i];
    Napi::Object o = Napi::Object::New(env);
    o.Set("message", m.name);
    o.Set("window", WindowValue(env, m.window));
    if (m.x != INT32_MIN) {
      o.Set("x", m.x);
      o.Set("y", m.y);
    }
    o.Set("wparam", static_cast<double>(m.wparam));
    result.Set(static_cast<uint32_t>(i), o);
  }
  g_messages.clear();
  return result;
}

// focus(window): makes the window the foreground window and gives it the
// keyboard focus, as a user's click on its frame would; true when it has it.
Napi::Value Focus(const Napi::CallbackInfo& info) {
  HWND window = WindowArg(info, 0);
  if (window != nullptr) {
    SetForegroundWindow(window);
    SetFocus(window);
  }
  return Napi::Boolean::New(info.Env(), window != nullptr && GetFocus() == window);
}

// focusedWindow(): { focus, foreground }: the window of this thread that has
// the keyboard focus, and the foreground window (null for none).
Napi::Value FocusedWindow(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  Napi::Object result = Napi::Object::New(env);
  result.Set("focus", WindowValue(env, GetFocus()));
  result.Set("foreground", WindowValue(env, GetForegroundWindow()));
  return result;
}

}  // namespace

void RecordInputMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const char* name = InputMessageName(message);
  if (name == nullptr) return;
  RecordedMessage recorded = {name, window, INT32_MIN, INT32_MIN, wparam};
  if (IsMouseMessage(message)) {
    POINT point = ClientPoint(window, message, lparam);
    recorded.x = point.x;
    recorded.y = point.y;
  }
  g_messages.push_back(recorded);
}

void InitInput(Napi::Env env, Napi::Object exports) {
  ExportFunctions(env, exports, {
      {"sendInput", SendInputSteps},
      {"takeMessages", TakeMessages},
      {"focus", Focus},
      {"focusedWindow", FocusedWindow},
  });
}

}  // namespace lumerack_test

#endif  // _WIN32
