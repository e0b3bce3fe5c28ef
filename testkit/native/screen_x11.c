/*
 * Converts between 8-bit RGB and the pixel layouts of X visuals, and reads window rectangles back
 * as RGBA. A read has two halves: x11_ask_pixels sends the request and keeps its cookie with the
 * size, and x11_take_pixels waits for the reply, checks its format and converts it row by row.
 * Take each request once, since collecting the reply uses up the cookie. The visual's channel
 * masks drive both directions, so no fixed channel order is assumed.
 */
#include "screen_x11.h"

#include <stdlib.h>

static int lowest_bit(uint32_t mask) {
  int shift = 0;
  /* Testing the mask itself ends the loop for an empty mask, which has no set bit to find. */
  while (mask && !(mask & 1u)) {
    mask >>= 1;
    shift++;
  }
  return shift;
}

static int bit_count(uint32_t mask) {
  int bits = 0;
  for (; mask; mask >>= 1) bits += mask & 1u;
  return bits;
}

/* Drops low bits or appends zero bits to fit the mask: 255 under 0xf800 (5 bits) becomes 31, then
   0xf800. */
static uint32_t channel_to_pixel(uint32_t value8, uint32_t mask) {
  int bits = bit_count(mask);
  if (bits == 0) return 0;
  uint32_t scaled = bits >= 8 ? value8 << (bits - 8) : value8 >> (8 - bits);
  return (scaled << lowest_bit(mask)) & mask;
}

static uint8_t pixel_to_channel(uint32_t pixel, uint32_t mask) {
  int bits = bit_count(mask);
  if (bits == 0) return 0;
  uint32_t value = (pixel & mask) >> lowest_bit(mask);
  /* Shifting a 32-bit 1 by 32 is undefined, so a full mask gets its maximum directly. */
  uint32_t max = bits >= 32 ? 0xffffffffu : (1u << bits) - 1;
  /* Adding max / 2 rounds to nearest: 16 of 31 gives (4080 + 15) / 31 = 132. */
  return (uint8_t)(((uint64_t)value * 255 + max / 2) / max);
}

uint32_t x11_rgb_to_pixel(const xcb_visualtype_t *visual, uint32_t rgb) {
  return channel_to_pixel((rgb >> 16) & 0xff, visual->red_mask) |
         channel_to_pixel((rgb >> 8) & 0xff, visual->green_mask) | channel_to_pixel(rgb & 0xff, visual->blue_mask);
}

static bool true_color_like(const xcb_visualtype_t *visual) {
  return visual && (visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR || visual->_class == XCB_VISUAL_CLASS_DIRECT_COLOR);
}

bool x11_screen_readable(const x11_display *display) {
  return true_color_like(x11_find_visual(display->screen, display->screen->root_visual));
}

static int bits_per_pixel(xcb_connection_t *c, uint8_t depth) {
  for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(xcb_get_setup(c)); f.rem; xcb_format_next(&f))
    if (f.data->depth == depth) return f.data->bits_per_pixel;
  return 0;
}

/* One ZPixmap scanline of a TrueColor image to RGBA. */
static void convert_row(const uint8_t *row, int width, int bytes_per_pixel, bool msb_first,
                        const xcb_visualtype_t *visual, uint8_t *rgba) {
  for (int x = 0; x < width; x++) {
    const uint8_t *p = row + x * bytes_per_pixel;
    uint32_t pixel = 0;
    for (int b = 0; b < bytes_per_pixel; b++) {
      int shift = msb_first ? (bytes_per_pixel - 1 - b) * 8 : b * 8;
      pixel |= (uint32_t)p[b] << shift;
    }
    rgba[x * 4 + 0] = pixel_to_channel(pixel, visual->red_mask);
    rgba[x * 4 + 1] = pixel_to_channel(pixel, visual->green_mask);
    rgba[x * 4 + 2] = pixel_to_channel(pixel, visual->blue_mask);
    rgba[x * 4 + 3] = 255;
  }
}

x11_pixels_request x11_ask_pixels(const x11_display *display, xcb_window_t window, int16_t x, int16_t y,
                                  uint16_t width, uint16_t height) {
  x11_pixels_request request;
  request.cookie = xcb_get_image(display->connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, x, y, width, height, ~0u);
  request.width = width;
  request.height = height;
  return request;
}

bool x11_take_pixels(const x11_display *display, x11_pixels_request request, uint8_t *rgba) {
  xcb_connection_t *c = display->connection;
  xcb_get_image_reply_t *image = xcb_get_image_reply(c, request.cookie, NULL);
  /* Rejecting a zero height here also protects the stride division below; free accepts a null
     image. */
  if (!image || request.width == 0 || request.height == 0) {
    free(image);
    return false;
  }
  const xcb_visualtype_t *visual = x11_find_visual(display->screen, image->visual);
  int bits = bits_per_pixel(c, image->depth);
  /* Dividing the reply's length by the height keeps scanline padding in the stride: three 3-byte
     pixels padded to 32 bits take 12 bytes, not 9. */
  size_t stride = (size_t)xcb_get_image_data_length(image) / request.height;
  int bytes_per_pixel = bits / 8;
  /* On failure rgba is left unwritten. */
  bool usable = true_color_like(visual) && bits % 8 == 0 && bytes_per_pixel >= 1 && bytes_per_pixel <= 4 &&
                stride >= (size_t)request.width * bytes_per_pixel;
  if (usable) {
    bool msb_first = xcb_get_setup(c)->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    const uint8_t *data = xcb_get_image_data(image);
    for (uint16_t row = 0; row < request.height; row++)
      convert_row(data + row * stride, request.width, bytes_per_pixel, msb_first, visual,
                  rgba + (size_t)row * request.width * 4);
  }
  free(image);
  return usable;
}
