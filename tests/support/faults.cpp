#include "tests/support/faults.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

namespace testsupport {

bool canBringAboutFault(int sig) {
    if (sig == SIGSEGV || sig == SIGBUS) return true;
#if defined(__x86_64__) || defined(__i386__)
    return sig == SIGFPE || sig == SIGILL || sig == SIGTRAP;
#else
    return false;
#endif
}

void bringAboutFault(int sig, const std::string& emptyFile) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    if (sig == SIGSEGV) {
        void* readOnly = mmap(nullptr, page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (readOnly == MAP_FAILED) return;
        *static_cast<volatile char*>(readOnly) = 1;
    } else if (sig == SIGBUS) {
        // A page mapped beyond the end of a file cannot be read.
        int fd = open(emptyFile.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) return;
        void* beyond = mmap(nullptr, page, PROT_READ, MAP_SHARED, fd, 0);
        if (beyond == MAP_FAILED) return;
        volatile char byte = *static_cast<volatile char*>(beyond);
        (void)byte;
    }
#if defined(__x86_64__) || defined(__i386__)
    // In assembly, where the compiler and the sanitizers cannot see them.
    else if (sig == SIGFPE) {
        __asm__ volatile("xorl %%ecx, %%ecx\n\tdivl %%ecx" : : : "eax", "ecx", "edx");
    } else if (sig == SIGILL) {
        __asm__ volatile("ud2");
    } else if (sig == SIGTRAP) {
        __asm__ volatile("int3");
    }
#endif
}

}  // namespace testsupport
