/*
 * The demo's host window: a plain top-level X11 window that stands in for
 * an app's own (an Electron BrowserWindow, say).
 *
 * Prints its window id on the first line of stdout, then serves commands
 * read line by line from stdin:
 *   shot   writes "W H\n" and W*H*4 bytes of RGBA pixels of the window
 *          (child windows included) to stdout
 * It exits when stdin closes or the window manager closes the window.
 */
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include "host_window_x11.h"
#include "screen_x11.h"

enum { kWidth = 960, kHeight = 540 };

static xcb_window_t create_window(const x11_display *d, xcb_atom_t *close_atom) {
  x11_host_options options = {0};
  options.width = kWidth;
  options.height = kHeight;
  options.rgb = 0x202020;
  options.title = "lumerack-mpv demo";
  options.event_mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_window_t win = x11_host_window_create(d, &options);
  if (win == XCB_WINDOW_NONE) return win;
  /* The window manager's close button asks rather than kills. */
  xcb_atom_t protocols = x11_intern_atom(d->connection, "WM_PROTOCOLS");
  *close_atom = x11_intern_atom(d->connection, "WM_DELETE_WINDOW");
  xcb_change_property(d->connection, XCB_PROP_MODE_REPLACE, win, protocols,
                      XCB_ATOM_ATOM, 32, 1, close_atom);
  xcb_flush(d->connection);
  return win;
}

static void write_shot(const x11_display *d, xcb_window_t win) {
  xcb_connection_t *c = d->connection;
  xcb_get_geometry_reply_t *g =
      xcb_get_geometry_reply(c, xcb_get_geometry(c, win), NULL);
  if (!g) return;
  size_t pixels = (size_t)g->width * g->height;
  uint8_t *rgba = malloc(pixels * 4);
  if (rgba && x11_take_pixels(d, x11_ask_pixels(d, win, 0, 0, g->width, g->height), rgba)) {
    fprintf(stdout, "%u %u\n", g->width, g->height);
    fwrite(rgba, 4, pixels, stdout);
  } else {
    fprintf(stdout, "0 0\n");
  }
  fflush(stdout);
  free(rgba);
  free(g);
}

/* False once stdin has closed. */
static int serve_stdin(const x11_display *d, xcb_window_t win) {
  char line[64];
  if (!fgets(line, sizeof line, stdin)) return 0;
  if (strncmp(line, "shot", 4) == 0) write_shot(d, win);
  return 1;
}

/* False once the window has been closed. */
static int serve_x(xcb_connection_t *c, xcb_atom_t close_atom) {
  xcb_generic_event_t *ev;
  int open = 1;
  while ((ev = xcb_poll_for_event(c))) {
    uint8_t type = ev->response_type & 0x7f;
    if (type == XCB_CLIENT_MESSAGE &&
        ((xcb_client_message_event_t *)ev)->data.data32[0] == close_atom)
      open = 0;
    if (type == XCB_DESTROY_NOTIFY) open = 0;
    free(ev);
  }
  return open && !xcb_connection_has_error(c);
}

int main(void) {
  x11_display d;
  if (!x11_display_open(&d)) {
    fprintf(stderr, "host_window: cannot open the X display\n");
    return 1;
  }
  xcb_atom_t close_atom = XCB_ATOM_NONE;
  xcb_window_t win = create_window(&d, &close_atom);
  if (win == XCB_WINDOW_NONE) {
    fprintf(stderr, "host_window: the X server refused the window\n");
    return 1;
  }
  printf("%u\n", win);
  fflush(stdout);

  struct pollfd fds[2] = {
      {.fd = 0, .events = POLLIN},
      {.fd = xcb_get_file_descriptor(d.connection), .events = POLLIN}};
  for (;;) {
    if (poll(fds, 2, -1) < 0) break;
    if ((fds[0].revents & (POLLIN | POLLHUP)) && !serve_stdin(&d, win)) break;
    if ((fds[1].revents & POLLIN) && !serve_x(d.connection, close_atom)) break;
  }
  x11_display_close(&d);
  return 0;
}
