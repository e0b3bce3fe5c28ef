/* With --serialise, the reproductions' XOpenIM and XCloseIM (defined in the
 * program itself and exported, so libmpv binds to them too: the program is
 * first in the process's global scope) call libX11's under one mutex.
 * Without it they call libX11's directly, as if they were not there. */
#ifndef REPRO_SERIALISE_H
#define REPRO_SERIALISE_H

#include <stdbool.h>

extern bool serialise_input_methods;

#endif
