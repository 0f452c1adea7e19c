// Loaded into the tool before the C library (LD_PRELOAD): every way of
// opening a file by name fails with EACCES for "/dev/null" and opens any
// other path as usual, so that the tool meets a machine whose null device
// cannot be opened. Every other call is the C library's.

// The checked inline versions of open would clash with the definitions here.
#undef _FORTIFY_SOURCE
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

namespace {

// Opens path relative to dir as the kernel does, unless it is the device.
int openUnlessNullDevice(int dir, const char* path, int flags, mode_t mode) {
    if (std::strcmp(path, "/dev/null") == 0) {
        errno = EACCES;
        return -1;
    }
    return static_cast<int>(syscall(SYS_openat, dir, path, flags, mode));
}

// Whether the call carries a mode after the flags.
bool takesMode(int flags) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

}  // namespace

// The mode, when there is one, is the argument after the flags.
#define TOBRIN_MODE_AFTER(flags, mode)                 \
    mode_t mode = 0;                                   \
    if (takesMode(flags)) {                            \
        va_list rest;                                  \
        va_start(rest, flags);                         \
        mode = static_cast<mode_t>(va_arg(rest, int)); \
        va_end(rest);                                  \
    }

extern "C" {

int open(const char* path, int flags, ...) {
    TOBRIN_MODE_AFTER(flags, mode)
    return openUnlessNullDevice(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    TOBRIN_MODE_AFTER(flags, mode)
    return openUnlessNullDevice(AT_FDCWD, path, flags | O_LARGEFILE, mode);
}

int openat(int dir, const char* path, int flags, ...) {
    TOBRIN_MODE_AFTER(flags, mode)
    return openUnlessNullDevice(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
    TOBRIN_MODE_AFTER(flags, mode)
    return openUnlessNullDevice(dir, path, flags | O_LARGEFILE, mode);
}

// Where the checked versions of the headers send a call whose flags the
// compiler cannot see; such a call never creates a file.
int __open_2(const char* path, int flags) {
    return openUnlessNullDevice(AT_FDCWD, path, flags, 0);
}

int __open64_2(const char* path, int flags) {
    return openUnlessNullDevice(AT_FDCWD, path, flags | O_LARGEFILE, 0);
}

int __openat_2(int dir, const char* path, int flags) {
    return openUnlessNullDevice(dir, path, flags, 0);
}

int __openat64_2(int dir, const char* path, int flags) {
    return openUnlessNullDevice(dir, path, flags | O_LARGEFILE, 0);
}

}  // extern "C"
