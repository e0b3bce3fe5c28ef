/* XOpenIM and XCloseIM, serialised on demand (see serialise.h). */
#define _GNU_SOURCE
#include "serialise.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <dlfcn.h>
#include <pthread.h>

/* Set this before threads start: each wrapper reads it twice, and a change in between would leave
   the mutex locked or unlock one not held. */
bool serialise_input_methods = false;

static pthread_mutex_t input_methods = PTHREAD_MUTEX_INITIALIZER;

XIM XOpenIM(Display *display, XrmDatabase database, char *res_name, char *res_class) {
  static XIM (*libx11_open)(Display *, XrmDatabase, char *, char *);
  /* RTLD_NEXT searches the objects loaded after this one; calling XOpenIM by name here would
     recurse. */
  if (!libx11_open) *(void **)&libx11_open = dlsym(RTLD_NEXT, "XOpenIM");
  if (serialise_input_methods) pthread_mutex_lock(&input_methods);
  XIM im = libx11_open(display, database, res_name, res_class);
  if (serialise_input_methods) pthread_mutex_unlock(&input_methods);
  return im;
}

Status XCloseIM(XIM im) {
  static Status (*libx11_close)(XIM);
  if (!libx11_close) *(void **)&libx11_close = dlsym(RTLD_NEXT, "XCloseIM");
  /* The mutex is shared with XOpenIM, so a close also waits for an open in progress. */
  if (serialise_input_methods) pthread_mutex_lock(&input_methods);
  Status status = libx11_close(im);
  if (serialise_input_methods) pthread_mutex_unlock(&input_methods);
  return status;
}
