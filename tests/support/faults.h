#ifndef TOBRIN_TESTS_SUPPORT_FAULTS_H
#define TOBRIN_TESTS_SUPPORT_FAULTS_H

// Real faults of the running code, for the tests of what a fault leaves
// behind: raised by the faulting instruction itself, not sent.

#include <string>

namespace testsupport {

// Whether bringAboutFault can raise sig on this machine: SIGSEGV and SIGBUS
// everywhere, SIGFPE, SIGILL and SIGTRAP on x86, SIGSYS on x86-64 where the
// kernel filters system calls (seccomp).
bool canBringAboutFault(int sig);

// Brings about the fault that raises sig: a write to a read-only page
// (SIGSEGV), a read of a page mapped beyond the end of a file (SIGBUS, for
// which emptyFile is created or emptied), an integer division by zero
// (SIGFPE), an undefined instruction (SIGILL), a breakpoint instruction
// (SIGTRAP), a system call that a filter installed just before traps
// (SIGSYS; the filter stays for the rest of the process, so this one is
// meant for a child process). Returns only when the fault could not be
// brought about or was handled.
void bringAboutFault(int sig, const std::string& emptyFile);

}  // namespace testsupport

#endif
