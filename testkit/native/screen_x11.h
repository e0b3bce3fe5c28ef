/*
 * What an X11 window shows, as RGBA: for the test helper's pixels(), the
 * benchmark's first-frame polls and the demo's screenshots.
 */
#ifndef LUMERACK_TESTKIT_SCREEN_X11_H_
#define LUMERACK_TESTKIT_SCREEN_X11_H_

#include <stdbool.h>
#include <stdint.h>
#include <xcb/xcb.h>

#include "host_window_x11.h"

#ifdef __cplusplus
extern "C" {
#endif

/* 0xRRGGBB as a pixel value of a TrueColor or DirectColor visual. */
uint32_t x11_rgb_to_pixel(const xcb_visualtype_t *visual, uint32_t rgb);

/* Whether the screen's root visual gives pixels that can be read back. */
bool x11_screen_readable(const x11_display *display);

/* A pixel read asked of the server and not yet answered: several can go
 * out before the first reply is waited for, so they cost one round trip. */
typedef struct x11_pixels_request {
  xcb_get_image_cookie_t cookie;
  uint16_t width;
  uint16_t height;
} x11_pixels_request;

/* Asks for a rectangle of the window's pixels. Inferiors of the same depth
 * are included, so video drawn into a child window shows. */
x11_pixels_request x11_ask_pixels(const x11_display *display, xcb_window_t window, int16_t x, int16_t y,
                                  uint16_t width, uint16_t height);

/* Waits for the answer and writes width * height * 4 bytes of RGBA to
 * `rgba`; false when the window is not viewable, the rectangle is outside
 * it, or the visual is not TrueColor-like. */
bool x11_take_pixels(const x11_display *display, x11_pixels_request request, uint8_t *rgba);

#ifdef __cplusplus
}
#endif

#endif /* LUMERACK_TESTKIT_SCREEN_X11_H_ */
