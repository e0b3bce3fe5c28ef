/* libX11's input-method list, raced: threads that each open a display of
 * their own and then, all at the same moment, an input method on it.
 *
 * XOpenIM records every open input method in one process-wide array
 * (modules/im/ximcp/imInt.c: _XimCurrentIMlist, _XimCurrentIMcount), which
 * it grows by one with realloc whenever no slot is free; XCloseIM clears
 * the input method's slot. Neither takes a lock. Two threads that grow it
 * together realloc the same block twice (a double free), or store past the
 * end of the other's new block with a count both have raised; a thread that
 * clears a slot meanwhile writes into a block already freed. The heap is
 * corrupt from then on, and whoever allocates or frees next finds it.
 *
 *   xim_race [--threads N] [--rounds R] [--serialise] [--locale]
 *
 * Each round, every thread opens one more input method on its display at
 * the same moment as the others (all stay open, so the array grows every
 * round: R chances per run); at the end all are closed together.
 * --locale takes the environment's locale (setlocale), whose Compose table
 * each XOpenIM then parses. Ends with status 0 when every thread opened and
 * closed its input methods; a corrupted heap usually aborts it instead
 * (malloc's checks), now and then it hangs. repro/xim-race/run.js runs it many
 * times and counts. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <locale.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "serialise.h"

#define MAX_THREADS 64
#define MAX_ROUNDS 64

static pthread_barrier_t together;
static int rounds = 8;

/* On Xvfb a connection opened right after another closed sometimes fails:
 * try again. */
static Display *open_display(void) {
  for (int attempt = 0; attempt < 50; attempt++) {
    Display *display = XOpenDisplay(NULL);
    if (display) return display;
    usleep(10000);
  }
  return NULL;
}

static void *open_and_close(void *unused) {
  (void)unused;
  Display *display = open_display();
  XIM ims[MAX_ROUNDS] = {0};
  int failed = display == NULL;
  for (int round = 0; round < rounds; round++) {
    pthread_barrier_wait(&together);
    if (display && !(ims[round] = XOpenIM(display, NULL, NULL, NULL))) failed = 1;
  }
  pthread_barrier_wait(&together);
  for (int round = 0; round < rounds; round++) {
    if (ims[round]) XCloseIM(ims[round]);
  }
  if (display) XCloseDisplay(display);
  return failed ? (void *)1 : NULL;
}

int main(int argc, char **argv) {
  int threads = 16;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--threads") == 0 && i + 1 < argc) threads = atoi(argv[++i]);
    else if (strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) rounds = atoi(argv[++i]);
    else if (strcmp(argv[i], "--serialise") == 0) serialise_input_methods = true;
    else if (strcmp(argv[i], "--locale") == 0) setlocale(LC_ALL, "");
  }
  if (threads < 1 || threads > MAX_THREADS || rounds < 1 || rounds > MAX_ROUNDS) return 64;
  pthread_t ids[MAX_THREADS];
  pthread_barrier_init(&together, NULL, (unsigned)threads);
  for (int i = 0; i < threads; i++) pthread_create(&ids[i], NULL, open_and_close, NULL);
  int failed = 0;
  for (int i = 0; i < threads; i++) {
    void *result;
    pthread_join(ids[i], &result);
    failed += result != NULL;
  }
  if (failed) fprintf(stderr, "%d of %d threads could not open a display or an input method\n", failed, threads);
  return failed ? 1 : 0;
}
