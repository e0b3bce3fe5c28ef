/*
 * Makes test host windows that carry their own background colour: CreateHostWindow stores it in
 * GWLP_USERDATA and EraseHostBackground reads it back, so the procedure given to RegisterHostClass
 * must leave that slot alone.
 */
#include "host_window_win32.h"

namespace lumerack_testkit {

bool RegisterHostClass(const char* class_name, WNDPROC procedure) {
  WNDCLASSA host_class = {};
  host_class.style = CS_DBLCLKS;
  host_class.lpfnWndProc = procedure;
  host_class.hInstance = GetModuleHandleA(nullptr);
  host_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
  host_class.lpszClassName = class_name;
  // Registering the same name twice counts as success, but the class keeps the procedure it was
  // first given.
  return RegisterClassA(&host_class) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND CreateHostWindow(const char* class_name, const char* title, DWORD style, int width, int height, uint32_t rgb) {
  // The client area takes the size asked for; the frame comes on top.
  RECT frame = {0, 0, width, height};
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  HWND window = CreateWindowExA(0, class_name, title, style, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                                nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (window != nullptr) SetWindowLongPtrA(window, GWLP_USERDATA, static_cast<LONG_PTR>(rgb));
  return window;
}

LRESULT EraseHostBackground(HWND window, HDC dc) {
  auto rgb = static_cast<DWORD>(GetWindowLongPtrA(window, GWLP_USERDATA));
  // RGB puts red in the low byte, so 0x336699 is taken apart into 0x33, 0x66 and 0x99 first.
  HBRUSH brush = CreateSolidBrush(RGB((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff));
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, brush);
  DeleteObject(brush);
  // Non-zero tells Windows that the background is already erased.
  return 1;
}

void PumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

}  // namespace lumerack_testkit
