/* The double's window question on Windows. */
#include "double_window.h"

#include <stdint.h>
#include <stdlib.h>
#include <windows.h>

int lmd_window_exists(const char *wid)
{
    HWND window = (HWND)(uintptr_t)strtoull(wid, NULL, 10);
    return window != NULL && IsWindow(window);
}
