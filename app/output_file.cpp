#include "app/output_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

// The temporary file being written, for the signal handler. The tool writes
// one output at a time.
std::atomic<const char*> unfinished{nullptr};

// Numbers the temporary names this process tries, so that no two of its
// outputs share one.
std::atomic<unsigned long long> temporaryCount{0};

// Every signal that can be caught and whose default action ends the process,
// with or without a core dump. The stop signals and those ignored by default
// are left out: after the handler has removed the file, the signal must end
// the process. SIGKILL and SIGSTOP cannot be caught.
sigset_t terminatingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig :
         {SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV,
          SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS}) {
        sigaddset(&set, sig);
    }
#ifdef __linux__
    // Their default action ends the process on Linux, not everywhere.
    for (int sig : {SIGSTKFLT, SIGIO, SIGPWR}) sigaddset(&set, sig);
#endif
    // The real-time signals left to applications end the process by default.
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; sig++) sigaddset(&set, sig);
    return set;
}

// The terminating signals that can wait while the file and the handler's
// view of it change together: all but those raised by the faulting
// instruction itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS).
// Such a signal cannot wait: raised while blocked, it ends the process at
// once by its default action, and the handler would never remove the file.
// SIGABRT stays held back, as it is also sent from outside (kill -ABRT, a
// watchdog): abort() unblocks it before raising it, so that an abort within
// a held section still reaches the handler.
sigset_t signalsThatCanWait() {
    sigset_t set = terminatingSignals();
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) sigdelset(&set, sig);
    return set;
}

// Removes the unfinished file, then ends the process by the same signal with
// its default action: the same wait status, and a core dump where that
// action makes one. A fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL) ends here too,
// instead of being raised again by the faulting instruction.
extern "C" void removeUnfinishedAndDie(int sig) {
    const char* path = unfinished.load();
    if (path != nullptr) unlink(path);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
}

// Holds back the signals that remove the unfinished file, those that can
// wait, while the file and the handler's view of it change together (only
// the calling thread exists at those moments). A fault in such a section
// still reaches the handler.
class SignalsHeldBack {
public:
    SignalsHeldBack() {
        sigset_t set = signalsThatCanWait();
        pthread_sigmask(SIG_BLOCK, &set, &saved_);
    }
    ~SignalsHeldBack() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
    SignalsHeldBack(const SignalsHeldBack&) = delete;
    SignalsHeldBack& operator=(const SignalsHeldBack&) = delete;

private:
    sigset_t saved_;
};

// ".tobrin.<pid>.<count>.tmp" after dir ("" or a path ending in '/'):
// hidden, never a name the tool writes for an input, and short (53 bytes at
// most), so that it fits wherever the final name does.
std::string nextTemporaryName(const std::string& dir) {
    return dir + ".tobrin." + std::to_string(static_cast<long long>(getpid())) + "." +
           std::to_string(temporaryCount.fetch_add(1)) + ".tmp";
}

// The path through which /proc reaches the open file fd.
struct ProcPath {
    explicit ProcPath(int fd) { std::snprintf(text, sizeof text, "/proc/self/fd/%d", fd); }
    char text[32];
};

}  // namespace

void removeUnfinishedOutputOnSignals() {
    static_assert(std::atomic<const char*>::is_always_lock_free,
                  "the signal handler reads the path without a lock");
    const sigset_t handled = terminatingSignals();
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = removeUnfinishedAndDie;
    // While one of them is handled, the others wait: the process ends by the
    // first.
    action.sa_mask = handled;
    for (int sig = 1; sig < NSIG; sig++) {
        if (sigismember(&handled, sig) != 1) continue;
        struct sigaction old;
        // Only signals left at their default action are taken: one that is
        // ignored stays ignored (as nohup asks for SIGHUP, and main for
        // SIGPIPE and SIGXFSZ, so that a closed standard output or a file
        // size limit makes writes fail instead), and one that something
        // else handles (a profiler, a sanitizer) keeps its handler.
        if (sigaction(sig, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) != 0 ||
            old.sa_handler != SIG_DFL) {
            continue;
        }
        sigaction(sig, &action, nullptr);
    }
}

OutputFile::OutputFile(const char* finalName) : finalName_(finalName) {}

OutputFile::~OutputFile() {
    discard();
}

bool OutputFile::create() {
    discard();
    finished_ = false;
    // A directory cannot be replaced by the file, nor can a name too long
    // for its directory be given to it; better said now than after the work.
    // An existing file that this user may not write (one made read-only to
    // protect it) is kept as opening it for writing would keep it. Both
    // checks follow a symbolic link: a link is replaced by the new file,
    // but only where its target could be written.
    struct stat st;
    if (stat(finalName_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return false;
        if (faccessat(AT_FDCWD, finalName_.c_str(), W_OK, AT_EACCESS) != 0) return false;
    } else if (errno == ENAMETOOLONG) {
        return false;
    }
    std::string::size_type slash = finalName_.rfind('/');
    dir_ = slash == std::string::npos ? "" : finalName_.substr(0, slash + 1);
    return createUnnamed();
}

const char* OutputFile::directory() const {
    return dir_.empty() ? "." : dir_.c_str();
}

bool OutputFile::createUnnamed() {
    // Mode 0666 less the umask, as a file opened with fopen gets. Refused
    // like a named file where the directory cannot be written.
    int fd = open(directory(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        // A file system without files that have no name (or a kernel
        // without them): the file is named from the start.
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return createNamed();
        return false;
    }
    // The file takes its name through /proc; without it, it is named from
    // the start.
    struct stat st;
    if (stat(ProcPath(fd).text, &st) != 0) {
        close(fd);
        return createNamed();
    }
    stream_ = fdopen(fd, "w");
    if (stream_ == nullptr) {
        close(fd);
        return false;
    }
    // A killed process leaves nothing from here on: the file has no name
    // until finish(). Its temporary name is one that does not exist now;
    // should one appear meanwhile, finish() takes another.
    for (int attempt = 0; attempt < 100; attempt++) {
        std::string candidate = nextTemporaryName(dir_);
        if (lstat(candidate.c_str(), &st) == 0) continue;
        tempName_.swap(candidate);
        return true;
    }
    discard();
    return false;
}

bool OutputFile::createNamed() {
    for (int attempt = 0; attempt < 100; attempt++) {
        // Made before the file, so that running out of memory here leaves
        // nothing behind.
        std::string candidate = nextTemporaryName(dir_);
        SignalsHeldBack held;
        // Mode 0666 less the umask, as a file opened with fopen gets.
        int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        // Shown to the signal handler before anything else can fail or
        // crash; swap() allocates nothing.
        tempName_.swap(candidate);
        named_ = true;
        unfinished.store(tempName_.c_str());
        stream_ = fdopen(fd, "w");
        if (stream_ == nullptr) {
            close(fd);
            discard();
            return false;
        }
        return true;
    }
    return false;
}

bool OutputFile::takeOverReplacedAttributes(int fd) const {
    // A new name, or a link to nothing: the file keeps 0666 less the umask.
    struct stat st;
    if (stat(finalName_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
    // Owner and group first, as changing them may clear the set-id bits.
    // Only root may give the file to another user: everyone else's tree
    // keeps the runner's owner and group, without an error.
    if (fchown(fd, st.st_uid, st.st_gid) != 0) {
        // The runner's owner and group stay.
    }
    return fchmod(fd, st.st_mode & 07777) == 0;
}

bool OutputFile::takeTemporaryName(int fd) {
    const ProcPath proc(fd);
    for (int attempt = 0; attempt < 100; attempt++) {
        int error;
        {
            SignalsHeldBack held;
            if (linkat(AT_FDCWD, proc.text, AT_FDCWD, tempName_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                named_ = true;
                unfinished.store(tempName_.c_str());
                return true;
            }
            error = errno;
        }
        if (error != EEXIST) return false;
        std::string candidate = nextTemporaryName(dir_);
        tempName_.swap(candidate);
    }
    return false;
}

void OutputFile::syncDirectory() const {
    // The rename reaches the disk with the directory. A file system that
    // cannot sync a directory is no error: the tree is in place.
    int fd = open(directory(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    if (fsync(fd) != 0) {
        // Best effort only.
    }
    close(fd);
}

bool OutputFile::finish() {
    if (stream_ == nullptr) return false;
    const int fd = fileno(stream_);
    // A full disk or an I/O error shows in the stream's error flag, in the
    // flush, or in fsync, which returns once the data is on the disk: only
    // then does the file take a name that can replace the final one.
    bool ok = fflush(stream_) == 0 && ferror(stream_) == 0;
    ok = ok && takeOverReplacedAttributes(fd) && fsync(fd) == 0;
    if (ok && !named_) ok = takeTemporaryName(fd);
    if (fclose(stream_) != 0) ok = false;
    stream_ = nullptr;
    if (!ok) {
        discard();
        return false;
    }
    {
        SignalsHeldBack held;
        if (rename(tempName_.c_str(), finalName_.c_str()) != 0) {
            discard();
            return false;
        }
        unfinished.store(nullptr);
        named_ = false;
    }
    tempName_.clear();
    finished_ = true;
    syncDirectory();
    return true;
}

void OutputFile::discard() {
    if (stream_ != nullptr) {
        // A file without a name goes with its last descriptor.
        fclose(stream_);
        stream_ = nullptr;
    }
    if (named_) {
        SignalsHeldBack held;
        // Removed before the handler forgets it: a crash in between finds
        // the name still shown, and removing it twice does no harm.
        unlink(tempName_.c_str());
        unfinished.store(nullptr);
        named_ = false;
    }
    tempName_.clear();
}
