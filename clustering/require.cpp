/*
 * Stops the process with a printf-style message on standard error whenever a required condition is
 * false.
 */
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "clustering/require.h"

void requireThat(bool condition, const char* format, ...) {
    if (condition) {
        return;
    }
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    fputc('\n', stderr);
    // Flushed before abort, which may end the process without flushing stdio buffers and lose the
    // message.
    fflush(stderr);
    abort();
}
