/*
 * Opens an XCB connection and puts coloured top-level windows on its screen. x11_display_open
 * fills the x11_display from which x11_host_window_create takes its connection, root and visual,
 * and x11_display_close ends it. Creating and mapping a window each wait for the server's answer,
 * so a refusal comes back as a return value and not as a later event.
 */
#include "host_window_x11.h"

#include <stdlib.h>
#include <string.h>

#include "screen_x11.h"

bool x11_display_open(x11_display *display) {
  memset(display, 0, sizeof *display);
  int screen_number = 0;
  xcb_connection_t *c = xcb_connect(NULL, &screen_number);
  if (xcb_connection_has_error(c)) {
    /* xcb_connect returns an object even when it fails, and that one has to be released with
       xcb_disconnect too. */
    xcb_disconnect(c);
    return false;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  /* The setup lists the screens in order, so a DISPLAY of :0.1 takes one step, to the second. */
  for (int i = 0; i < screen_number && it.rem; i++) xcb_screen_next(&it);
  display->connection = c;
  display->screen = it.data;
  return true;
}

void x11_display_close(x11_display *display) {
  if (display->connection) xcb_disconnect(display->connection);
  memset(display, 0, sizeof *display);
}

bool x11_request_ok(xcb_connection_t *connection, xcb_void_cookie_t cookie) {
  xcb_generic_error_t *error = xcb_request_check(connection, cookie);
  free(error);
  return error == NULL;
}

xcb_atom_t x11_intern_atom(xcb_connection_t *connection, const char *name) {
  xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, (uint16_t)strlen(name), name), NULL);
  xcb_atom_t atom = reply ? reply->atom : (xcb_atom_t)XCB_ATOM_NONE;
  free(reply);
  return atom;
}

const xcb_visualtype_t *x11_find_visual(const xcb_screen_t *screen, xcb_visualid_t id) {
  for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d))
    for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
      if (v.data->visual_id == id) return v.data;
  return NULL;
}

xcb_window_t x11_host_window_create(const x11_display *display, const x11_host_options *options) {
  xcb_connection_t *c = display->connection;
  xcb_screen_t *screen = display->screen;
  const xcb_visualtype_t *visual = x11_find_visual(screen, screen->root_visual);
  /* Value order follows the mask bits. */
  uint32_t values[3];
  int count = 0;
  values[count++] = visual ? x11_rgb_to_pixel(visual, options->rgb) : screen->black_pixel;
  uint32_t mask = XCB_CW_BACK_PIXEL;
  if (options->override_redirect) {
    mask |= XCB_CW_OVERRIDE_REDIRECT;
    values[count++] = 1;
  }
  /* With an event mask but no override-redirect, values holds the pixel and then the event mask,
     and count ends at 2. */
  if (options->event_mask) {
    mask |= XCB_CW_EVENT_MASK;
    values[count++] = options->event_mask;
  }
  xcb_window_t window = xcb_generate_id(c);
  xcb_void_cookie_t created = xcb_create_window_checked(
      c, XCB_COPY_FROM_PARENT, window, screen->root, options->x, options->y, options->width, options->height, 0,
      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, mask, values);
  if (!x11_request_ok(c, created)) return XCB_WINDOW_NONE;
  if (options->title)
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        (uint32_t)strlen(options->title), options->title);
  if (!x11_request_ok(c, xcb_map_window_checked(c, window))) {
    /* The window exists by now though it is not mapped, so it is destroyed; the flush sends that
       request without waiting for a later one. */
    xcb_destroy_window(c, window);
    xcb_flush(c);
    return XCB_WINDOW_NONE;
  }
  return window;
}
