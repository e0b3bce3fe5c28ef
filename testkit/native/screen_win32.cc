/*
 * Copies a rectangle of the screen through GDI into a 32-bit bitmap in memory, then repacks it as
 * RGBA in a JavaScript object with width, height and data; the result is null if the copy fails.
 */
#include "screen_win32.h"

Napi::Value ScreenImage(Napi::Env env, POINT origin, uint32_t width, uint32_t height) {
  BITMAPINFO format = {};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = static_cast<LONG>(width);
  format.bmiHeader.biHeight = -static_cast<LONG>(height);  // top-down rows
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool copied = false;
  if (memory != nullptr && bitmap != nullptr) {
    HGDIOBJ previous = SelectObject(memory, bitmap);
    copied = BitBlt(memory, 0, 0, static_cast<int>(width), static_cast<int>(height), screen, origin.x, origin.y,
                    SRCCOPY) != 0;
    // GDI may batch drawing calls, so the blit must be finished before the loop below reads the
    // bitmap's memory directly.
    GdiFlush();
    // A bitmap still selected into a device context cannot be deleted.
    SelectObject(memory, previous);
  }
  Napi::Value result = env.Null();
  if (copied) {
    // A 32-bit DIB holds B, G, R and an unused byte per pixel.
    const size_t pixels = static_cast<size_t>(width) * height;
    // Rows of 4-byte pixels need no alignment padding, so one running index covers the image.
    Napi::Buffer<uint8_t> rgba = Napi::Buffer<uint8_t>::New(env, pixels * 4);
    const auto* bgrx = static_cast<const uint8_t*>(bits);
    for (size_t i = 0; i < pixels; i++) {
      rgba.Data()[i * 4] = bgrx[i * 4 + 2];
      rgba.Data()[i * 4 + 1] = bgrx[i * 4 + 1];
      rgba.Data()[i * 4 + 2] = bgrx[i * 4];
      rgba.Data()[i * 4 + 3] = 255;
    }
    Napi::Object image = Napi::Object::New(env);
    image.Set("width", width);
    image.Set("height", height);
    image.Set("data", rgba);
    result = image;
  }
  // This also frees the memory behind bits, so it must follow the loop.
  if (bitmap != nullptr) DeleteObject(bitmap);
  if (memory != nullptr) DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return result;
}
