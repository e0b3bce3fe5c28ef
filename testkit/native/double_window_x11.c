/* The double's window question over X11, on a connection of its own. */
#define _POSIX_C_SOURCE 200809L
#include "double_window.h"

#include <pthread.h>
#include <stdint.h>
#include <stdlib.h>
#include <xcb/xcb.h>

static pthread_once_t g_once = PTHREAD_ONCE_INIT;
static xcb_connection_t *g_xcb;

static void connect_once(void)
{
    xcb_connection_t *xcb = xcb_connect(NULL, NULL);
    /* A failed connection is still an object to disconnect. g_xcb then stays null for good, since
       pthread_once never retries. */
    if (xcb_connection_has_error(xcb)) {
        xcb_disconnect(xcb);
        return;
    }
    g_xcb = xcb;
}

int lmd_window_exists(const char *wid)
{
    unsigned long long id = strtoull(wid, NULL, 10);
    pthread_once(&g_once, connect_once);
    /* Without the upper bound, 4294967297 would be cast to 1 and name another window. */
    if (!g_xcb || id == 0 || id > UINT32_MAX)
        return 0;
    xcb_generic_error_t *error = NULL;
    xcb_get_window_attributes_reply_t *reply = xcb_get_window_attributes_reply(
        g_xcb, xcb_get_window_attributes(g_xcb, (xcb_window_t)id), &error);
    /* An unknown window yields no reply but an allocated error. */
    free(error);
    int exists = reply != NULL;
    free(reply);
    return exists;
}
