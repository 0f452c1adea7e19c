/*
 * Runs test code or the tool in a forked child whose stdout and stderr go to files in a temporary
 * directory; those files are read back once the child has ended, along with its exit status or the
 * signal that killed it. runTool forks through runInChild, and in the child execTool changes
 * directory, applies the limits, sets LD_PRELOAD and replaces itself with the tool. Each setup
 * step that fails exits with its own code from 122 to 127. The other helpers read and narrow the
 * processor affinity, the address space held and its limit.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <link.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "tests/support/files.h"
#include "tests/support/memory_group.h"

namespace testsupport {

namespace {

// The address sanitizer's runtime, when this process loaded it as a library
// of its own (as GCC links it), or "". The tool, built as the tests are,
// loads it too, and there it must come first among the libraries, before
// any that LD_PRELOAD names; a runtime linked into the program needs no
// place.
std::string sanitizerRuntime() {
    std::string found;
    // The callback returns 1 to stop at the first loaded object whose file name starts with either
    // runtime prefix. With no slash in the path, rfind gives npos, and npos + 1 wraps to 0, so the
    // whole path is taken as the name.
    dl_iterate_phdr(
        [](struct dl_phdr_info* info, size_t, void* data) -> int {
            const std::string path = info->dlpi_name != nullptr ? info->dlpi_name : "";
            const std::string name = path.substr(path.rfind('/') + 1);
            if (name.compare(0, 10, "libasan.so") != 0 && name.compare(0, 16, "libclang_rt.asan") != 0) return 0;
            *static_cast<std::string*>(data) = path;
            return 1;
        },
        &found);
    return found;
}

// Loads the libraries into the program that execv starts next, after the
// sanitizer's runtime if any. False when the environment cannot be set.
bool preloadLibraries(const std::vector<const char*>& libraries) {
    // Putting the runtime first gives it the first place; a colon goes only between non-empty
    // entries, so with no runtime and one library the list is just that library.
    std::string list = sanitizerRuntime();
    for (const char* library : libraries) {
        if (!list.empty()) list += ':';
        list += library;
    }
    return setenv("LD_PRELOAD", list.c_str(), 1) == 0;
}

}  // namespace

pid_t startInChild(const std::function<int()>& body, int outFd, int errFd, unsigned seconds) {
    // Flushing before fork keeps buffered output from being written once by the parent and again
    // by the child.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        if (dup2(outFd, STDOUT_FILENO) < 0 || dup2(errFd, STDERR_FILENO) < 0) _exit(127);
        // Closes the originals only when they are not standard descriptors themselves, and closes
        // a shared descriptor only once.
        if (outFd > STDERR_FILENO) close(outFd);
        if (errFd > STDERR_FILENO && errFd != outFd) close(errFd);
        if (seconds != 0) {
            // With the default action, the alarm kills the child after the given seconds; zero
            // means no time limit.
            signal(SIGALRM, SIG_DFL);
            alarm(seconds);
        }
        int result = body();
        std::fflush(stdout);
        std::fflush(stderr);
        // Exits here, so the child never returns into the parent's code.
        std::exit(result);
    }
    return pid;
}

RunResult runInChild(const std::function<int()>& body, unsigned seconds) {
    RunResult result;
    TempDir capture;
    if (!capture.ok()) return result;
    const std::string outPath = capture.file("stdout");
    const std::string errPath = capture.file("stderr");
    // O_CLOEXEC keeps these descriptors out of an exec'd program, while the dup2 copies don't
    // carry the flag and so stay open as stdout and stderr.
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid_t pid = out >= 0 && err >= 0 ? startInChild(body, out, err, seconds) : -1;
    // The parent's copies are closed at once; the child holds its own.
    if (out >= 0) close(out);
    if (err >= 0) close(err);
    if (pid < 0) return result;

    int status = 0;
    // Retries when a signal interrupts the wait.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return result;
    }
    if (WIFEXITED(status)) {
        result.exited = true;
        result.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    result.out = readWholeFile(outPath);
    result.err = readWholeFile(errPath);
    return result;
}

int execTool(const std::string& exe, const std::string& workDir, const std::vector<std::string>& args,
             const ToolLimits& limits) {
    if (chdir(workDir.c_str()) != 0) return 126;
    if (limits.memoryGroup != nullptr && !joinMemoryGroup(limits.memoryGroup)) return 122;
    if (limits.addressSpace != 0) {
        // Setting both the soft and hard limits keeps the tool from raising them again.
        struct rlimit limit = {limits.addressSpace, limits.addressSpace};
        setrlimit(RLIMIT_AS, &limit);
    }
    if (limits.fileSize != 0) {
        struct rlimit limit = {limits.fileSize, limits.fileSize};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (limits.cores > 0) useFirstProcessors(limits.cores);
    if (limits.uid != 0) {
        // Supplementary groups and the group are dropped before the user, because after setuid the
        // process may no longer be allowed to change them.
        if (setgroups(0, nullptr) != 0 || setgid(limits.gid) != 0 || setuid(limits.uid) != 0) return 124;
    }
    std::vector<std::string> all;
    all.push_back("tobrin");
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    std::vector<const char*> preloads;
    if (limits.preload != nullptr) preloads.push_back(limits.preload);
    if (limits.frozenClock != nullptr) {
        if (!canFreezeClock()) return 123;
#ifdef TOBRIN_LIBFAKETIME
        if (setenv("FAKETIME", limits.frozenClock, 1) != 0) return 123;
        preloads.push_back(TOBRIN_LIBFAKETIME);
#endif
    }
    if (!preloads.empty() && !preloadLibraries(preloads)) return 123;
    if (limits.closedStream >= 0) close(limits.closedStream);
    // execv returns only on failure, which gives 125.
    execv(exe.c_str(), argv.data());
    return 125;
}

bool canFreezeClock() {
#ifdef TOBRIN_LIBFAKETIME
    return access(TOBRIN_LIBFAKETIME, R_OK) == 0;
#else
    return false;
#endif
}

RunResult runTool(const std::string& exe, const std::string& workDir, const std::vector<std::string>& args,
                  const ToolLimits& limits) {
    return runInChild([&] { return execTool(exe, workDir, args, limits); }, limits.seconds);
}

int processorsAllowed() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    return sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 0;
}

bool useFirstProcessors(int count) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    int taken = 0;
    // Takes the lowest-numbered allowed processors, up to count of them, or fewer if fewer are
    // allowed.
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; cpu++) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &chosen);
            taken++;
        }
    }
    return sched_setaffinity(0, sizeof chosen, &chosen) == 0;
}

double addressSpaceHeld() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return 0.0;
    unsigned long pages = 0;
    int got = std::fscanf(f, "%lu", &pages);
    std::fclose(f);
    // The first field of statm is the total size in pages; multiplied by the page size it gives
    // bytes, and 0 when the file can't be read.
    return got == 1 ? static_cast<double>(pages) * static_cast<double>(sysconf(_SC_PAGESIZE)) : 0.0;
}

int lowerAddressSpaceLimit(double bytes) {
    const rlim_t wanted = static_cast<rlim_t>(bytes);
    struct rlimit current;
    if (getrlimit(RLIMIT_AS, &current) != 0) return kChildLimitFailed;
    // A hard limit below the wanted value can't be raised, so this reports kChildCannotLimit;
    // otherwise only the soft limit is lowered.
    if (current.rlim_max != RLIM_INFINITY && current.rlim_max < wanted) return kChildCannotLimit;
    struct rlimit lowered = {wanted, current.rlim_max};
    return setrlimit(RLIMIT_AS, &lowered) == 0 ? 0 : kChildLimitFailed;
}

}  // namespace testsupport
