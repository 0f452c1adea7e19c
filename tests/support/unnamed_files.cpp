#include "tests/support/unnamed_files.h"

#include <fcntl.h>
#include <signal.h>

#include <cerrno>
#include <cstdarg>

namespace {

volatile sig_atomic_t refused = 0;

}  // namespace

namespace testsupport {

void (*afterNamedCreate)(const char* path) = nullptr;

UnnamedFilesRefused::UnnamedFilesRefused() {
    refused = 1;
}

UnnamedFilesRefused::~UnnamedFilesRefused() {
    refused = 0;
}

}  // namespace testsupport

// Takes the place of the C library's open for the whole program; opens
// through openat, which it leaves alone.
extern "C" int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
    }
    if ((flags & O_TMPFILE) == O_TMPFILE && refused != 0) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const int fd = openat(AT_FDCWD, path, flags, mode);
    if (fd >= 0 && (flags & O_CREAT) != 0 && testsupport::afterNamedCreate != nullptr) {
        testsupport::afterNamedCreate(path);
    }
    return fd;
}
