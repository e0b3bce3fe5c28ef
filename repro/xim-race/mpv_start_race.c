/* The same race through libmpv alone, no Node and no add-on: players that
 * each play into a child window of one host window, their files loaded at
 * the same moment, so that their X11 video outputs start (and call
 * XOpenIM, mpv's vo_x11_init) together.
 *
 *   mpv_start_race [--players N] [--serialise]
 *
 * Plays av://lavfi:testsrc2 (320x180) with gpu-sw=yes and ao=null for 3 s,
 * then ends every player with mpv_terminate_destroy. Status 0 when all
 * played and ended. */
#include <X11/Xlib.h>
#include <mpv/client.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "serialise.h"

#define MAX_PLAYERS 64

static mpv_handle *player_in(Window window) {
  mpv_handle *mpv = mpv_create();
  if (!mpv) return NULL;
  int64_t wid = (int64_t)window;
  mpv_set_option(mpv, "wid", MPV_FORMAT_INT64, &wid);
  mpv_set_option_string(mpv, "gpu-sw", "yes");
  mpv_set_option_string(mpv, "ao", "null");
  mpv_set_option_string(mpv, "terminal", "no");
  if (mpv_initialize(mpv) < 0) {
    mpv_terminate_destroy(mpv);
    return NULL;
  }
  return mpv;
}

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

/* Whether every player has played past 0.2 s. */
static int all_playing(mpv_handle **players, int count) {
  for (int i = 0; i < count; i++) {
    double position = 0;
    if (mpv_get_property(players[i], "time-pos", MPV_FORMAT_DOUBLE, &position) < 0 || position < 0.2) return 0;
  }
  return 1;
}

int main(int argc, char **argv) {
  int count = 16;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--players") == 0 && i + 1 < argc) count = atoi(argv[++i]);
    else if (strcmp(argv[i], "--serialise") == 0) serialise_input_methods = true;
  }
  if (count < 1 || count > MAX_PLAYERS) return 64;
  Display *display = XOpenDisplay(NULL);
  if (!display) return 65;
  Window host = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 8 * 320, 8 * 180, 0, 0, 0);
  XMapWindow(display, host);
  mpv_handle *players[MAX_PLAYERS];
  for (int i = 0; i < count; i++) {
    Window child = XCreateSimpleWindow(display, host, (i % 8) * 320, (i / 8) * 180, 320, 180, 0, 0, 0);
    XMapWindow(display, child);
    XSync(display, False);
    players[i] = player_in(child);
    if (!players[i]) return 66;
  }
  const char *load[] = {"loadfile", "av://lavfi:testsrc2=s=320x180:d=60", NULL};
  for (int i = 0; i < count; i++) mpv_command_async(players[i], 0, load);
  double deadline = now() + 60;
  while (!all_playing(players, count)) {
    if (now() > deadline) {
      fprintf(stderr, "not all %d players played within 60 s\n", count);
      return 1;
    }
    usleep(20000);
  }
  printf("all %d playing\n", count);
  fflush(stdout);
  sleep(3);
  for (int i = 0; i < count; i++) mpv_terminate_destroy(players[i]);
  XCloseDisplay(display);
  return 0;
}
