#ifndef TOBRIN_TESTS_SUPPORT_CHILD_PROCESS_H
#define TOBRIN_TESTS_SUPPORT_CHILD_PROCESS_H

// Running a piece of code or the built executable in a child process, and
// what it left behind: how it ended, its standard output and standard error.

#include <sys/resource.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// Defined in a build with the address or the thread sanitizer, whose
// shadow memory takes far more address space than any limit a test sets,
// and whose allocator ignores the settings of malloc.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TOBRIN_TEST_SANITIZER_SHADOW 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TOBRIN_TEST_SANITIZER_SHADOW 1
#endif
#endif

namespace testsupport {

// What a child process left behind.
struct RunResult {
    bool exited = false;  // ended through exit, not by a signal
    int status = -1;      // exit status when exited
    int signal = 0;       // terminating signal otherwise (SIGALRM after a hang)
    std::string out;
    std::string err;
};

// Starts body in a forked child whose standard output and standard error are
// the two descriptors. The child exits with body's result (body may also end
// the process itself) and, unless seconds is 0, is ended by SIGALRM after
// that many seconds. Returns the child's id, or -1.
pid_t startInChild(const std::function<int()>& body, int outFd, int errFd, unsigned seconds);

// Runs body as startInChild does, with both streams captured, and waits for
// the child.
RunResult runInChild(const std::function<int()>& body, unsigned seconds = 20);

// How the tool is run; every field left at its default (0, -1, null)
// imposes nothing.
struct ToolLimits {
    rlim_t addressSpace = 0;  // bytes of address space
    rlim_t fileSize = 0;      // bytes of every file written, as a full disk would
    int cores = 0;            // on the first this many processors the process
                              // may use (0: on all of them)
    unsigned seconds = 0;     // ended by SIGALRM after that long
    uid_t uid = 0;            // as this user and group, without supplementary
    gid_t gid = 0;            // groups (uid 0: as the caller)
    int closedStream = -1;    // this standard descriptor (0, 1 or 2) closed
    // The clock stands still at this time ("2026-01-01 00:00:00"), so that
    // runs draw the same numbers of basis vectors; needs canFreezeClock().
    const char* frozenClock = nullptr;
    // This library is loaded into the tool before the C library
    // (LD_PRELOAD), so that its functions take the place of the library's.
    const char* preload = nullptr;
    // The directory of a memory control group the tool runs in (it joins
    // the group before it starts).
    const char* memoryGroup = nullptr;
};

// Whether the tool can be run under a frozen clock (the library that
// freezes it was found when the tests were built).
bool canFreezeClock();

// Meant for a child process: replaces it by the executable exe with the
// arguments (argv[0] is "tobrin", so its messages are predictable), in
// workDir as the current directory, under the limits. Returns only when
// that fails, with the status for the child to exit with.
int execTool(const std::string& exe, const std::string& workDir, const std::vector<std::string>& args,
             const ToolLimits& limits = ToolLimits());

// Runs the executable as execTool does in a child process and waits for it.
RunResult runTool(const std::string& exe, const std::string& workDir, const std::vector<std::string>& args,
                  const ToolLimits& limits = ToolLimits());

// Number of processors this process may run on (its affinity mask).
int processorsAllowed();

// Meant for a child process: confines it to the first `count` processors it
// may run on (to all of them when they are fewer). False when that fails.
bool useFirstProcessors(int count);

// Bytes of address space this process holds now (its virtual size, which
// ulimit -v limits), or 0 when unknown.
double addressSpaceHeld();

// Exit status of a child that cannot lower its address-space limit as far
// as a test needs (the hard limit is lower): the test reports itself skipped.
const int kChildCannotLimit = 77;

// Exit status of a child whose limit could not be set for another reason.
const int kChildLimitFailed = 78;

// Meant for a child process: lowers its limit of the address space (ulimit
// -v) to `bytes`. Returns 0, kChildCannotLimit when the hard limit lies
// below `bytes`, or kChildLimitFailed.
int lowerAddressSpaceLimit(double bytes);

}  // namespace testsupport

#endif
