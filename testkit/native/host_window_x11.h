/*
 * Top-level X11 host windows for the add-on to embed into, made one way for
 * the test helper, the benchmark's add-on and the demo's host program.
 *
 * XCB only, never Xlib: libmpv installs a process-wide Xlib error handler
 * that exits, so an Xlib error in a host could end the whole process.
 */
#ifndef LUMERACK_TESTKIT_HOST_WINDOW_X11_H_
#define LUMERACK_TESTKIT_HOST_WINDOW_X11_H_

#include <stdbool.h>
#include <stdint.h>
#include <xcb/xcb.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A connection and the screen that DISPLAY names. */
typedef struct x11_display {
  xcb_connection_t *connection;
  xcb_screen_t *screen;
} x11_display;

/* Connects to DISPLAY's screen; false, with *display zeroed, when no X
 * server answers. */
bool x11_display_open(x11_display *display);
void x11_display_close(x11_display *display);

/* Whether a checked request succeeded; its error, if any, is freed. */
bool x11_request_ok(xcb_connection_t *connection, xcb_void_cookie_t cookie);

/* The atom of that name, made when the server has none yet. */
xcb_atom_t x11_intern_atom(xcb_connection_t *connection, const char *name);

/* The visual of that id on the screen, or NULL. */
const xcb_visualtype_t *x11_find_visual(const xcb_screen_t *screen, xcb_visualid_t id);

typedef struct x11_host_options {
  int16_t x;
  int16_t y;
  uint16_t width;
  uint16_t height;
  uint32_t rgb;            /* the background, 0xRRGGBB */
  const char *title;       /* WM_NAME; NULL for none */
  bool override_redirect;  /* a window manager leaves its place alone */
  uint32_t event_mask;     /* what the window's own client selects */
} x11_host_options;

/* Creates a top-level window on the root and maps it; XCB_WINDOW_NONE when
 * the server refuses. Both requests are checked, so the window is mapped on
 * the server (and seen so by other connections) when this returns. */
xcb_window_t x11_host_window_create(const x11_display *display, const x11_host_options *options);

#ifdef __cplusplus
}
#endif

#endif /* LUMERACK_TESTKIT_HOST_WINDOW_X11_H_ */
