#include "tests/support/faults.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>

#if defined(__x86_64__)
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#endif

namespace testsupport {

namespace {

#if defined(__x86_64__)
// The system call that the filter traps: one that nothing else issues while
// the fault is brought about, nor the signal handler afterwards.
const unsigned kTrappedCall = SYS_getppid;

// Installs, for the calling thread, a filter under which kTrappedCall of the
// x86-64 interface raises SIGSYS; every other call goes through. False when
// the kernel refuses it.
bool trapOneSystemCall() {
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kTrappedCall, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program;
    program.len = static_cast<unsigned short>(sizeof filter / sizeof filter[0]);
    program.filter = filter;
    // Without privileges a filter is taken only from a process that gives
    // up gaining any (set-user-ID programs) for good.
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}
#endif

}  // namespace

bool canBringAboutFault(int sig) {
    if (sig == SIGSEGV || sig == SIGBUS) return true;
#if defined(__x86_64__)
    // The kernel answers for its filters (0: none installed yet, 2: some).
    if (sig == SIGSYS) return prctl(PR_GET_SECCOMP, 0, 0, 0, 0) >= 0;
#endif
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
#if defined(__x86_64__)
    // The kernel raises SIGSYS in the trapped call itself, as a fault of
    // that instruction.
    else if (sig == SIGSYS) {
        if (!trapOneSystemCall()) return;
        syscall(kTrappedCall);
    }
#endif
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
