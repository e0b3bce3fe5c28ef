/*
 * What the libmpv double asks the window system: whether the window named
 * by a "wid" value (its decimal text) exists. One source per platform.
 */
#ifndef LUMERACK_DOUBLE_WINDOW_H
#define LUMERACK_DOUBLE_WINDOW_H

int lmd_window_exists(const char *wid);

#endif
