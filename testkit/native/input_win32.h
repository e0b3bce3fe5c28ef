// Input for the Windows test helper's host windows: what the mouse and the
// keyboard send them, recorded from their window procedure, and real input
// made with SendInput, which Windows routes as it routes a user's.
#ifndef LUMERACK_MPV_TEST_INPUT_WIN32_H_
#define LUMERACK_MPV_TEST_INPUT_WIN32_H_

#include "helper.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace lumerack_test {

// Called by a host window's procedure for every message: keeps the mouse,
// keyboard and focus messages.
void RecordInputMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace lumerack_test

#endif  // LUMERACK_MPV_TEST_INPUT_WIN32_H_
