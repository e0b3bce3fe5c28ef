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

enum { kWidth = 960, kHeight = 540 };

static xcb_atom_t intern(xcb_connection_t *c, const char *name) {
  xcb_intern_atom_reply_t *r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), NULL);
  xcb_atom_t atom = r ? r->atom : XCB_ATOM_NONE;
  free(r);
  return atom;
}

static xcb_window_t create_window(xcb_connection_t *c, xcb_atom_t *close_atom) {
  xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  xcb_window_t win = xcb_generate_id(c);
  uint32_t values[] = {0x202020, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, win, screen->root, 0, 0, kWidth,
                    kHeight, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                    values);
  const char title[] = "lumerack-mpv demo";
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_NAME,
                      XCB_ATOM_STRING, 8, sizeof title - 1, title);
  xcb_atom_t protocols = intern(c, "WM_PROTOCOLS");
  *close_atom = intern(c, "WM_DELETE_WINDOW");
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, protocols, XCB_ATOM_ATOM,
                      32, 1, close_atom);
  xcb_map_window(c, win);
  xcb_flush(c);
  return win;
}

/* The server's 24-bit TrueColor ZPixmap is BGRX; the demo wants RGBA. */
static void write_shot(xcb_connection_t *c, xcb_window_t win) {
  xcb_get_geometry_reply_t *g =
      xcb_get_geometry_reply(c, xcb_get_geometry(c, win), NULL);
  if (!g) return;
  xcb_get_image_reply_t *img = xcb_get_image_reply(
      c,
      xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, win, 0, 0, g->width,
                    g->height, UINT32_MAX),
      NULL);
  size_t pixels = (size_t)g->width * g->height;
  if (!img || (size_t)xcb_get_image_data_length(img) < pixels * 4) {
    fprintf(stdout, "0 0\n");
  } else {
    uint8_t *data = xcb_get_image_data(img);
    for (size_t i = 0; i < pixels; i++) {
      uint8_t b = data[4 * i], r = data[4 * i + 2];
      data[4 * i] = r;
      data[4 * i + 2] = b;
      data[4 * i + 3] = 255;
    }
    fprintf(stdout, "%u %u\n", g->width, g->height);
    fwrite(data, 4, pixels, stdout);
  }
  fflush(stdout);
  free(img);
  free(g);
}

/* False once stdin has closed. */
static int serve_stdin(xcb_connection_t *c, xcb_window_t win) {
  char line[64];
  if (!fgets(line, sizeof line, stdin)) return 0;
  if (strncmp(line, "shot", 4) == 0) write_shot(c, win);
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
  xcb_connection_t *c = xcb_connect(NULL, NULL);
  if (xcb_connection_has_error(c)) {
    fprintf(stderr, "host_window: cannot open the X display\n");
    return 1;
  }
  xcb_atom_t close_atom;
  xcb_window_t win = create_window(c, &close_atom);
  printf("%u\n", win);
  fflush(stdout);

  struct pollfd fds[2] = {{.fd = 0, .events = POLLIN},
                          {.fd = xcb_get_file_descriptor(c), .events = POLLIN}};
  for (;;) {
    if (poll(fds, 2, -1) < 0) break;
    if ((fds[0].revents & (POLLIN | POLLHUP)) && !serve_stdin(c, win)) break;
    if ((fds[1].revents & POLLIN) && !serve_x(c, close_atom)) break;
  }
  xcb_disconnect(c);
  return 0;
}
