#include "app/output_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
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
    // ".tobrin.<pid>.<count>.tmp" beside the final name: hidden, never a name
    // the tool writes for an input, and short (53 bytes at most), so that it
    // fits wherever the final name does.
    std::string::size_type slash = finalName_.rfind('/');
    std::string dir = slash == std::string::npos ? "" : finalName_.substr(0, slash + 1);
    for (int attempt = 0; attempt < 100; attempt++) {
        std::string candidate = dir + ".tobrin." +
                                std::to_string(static_cast<long long>(getpid())) + "." +
                                std::to_string(temporaryCount.fetch_add(1)) + ".tmp";
        SignalsHeldBack held;
        // Mode 0666 less the umask, as a file opened with fopen gets.
        int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        stream_ = fdopen(fd, "w");
        if (stream_ == nullptr) {
            close(fd);
            unlink(candidate.c_str());
            return false;
        }
        tempName_ = candidate;
        unfinished.store(tempName_.c_str());
        return true;
    }
    return false;
}

bool OutputFile::finish() {
    if (stream_ == nullptr) return false;
    // A full disk or an I/O error shows in the stream's error flag or in the
    // final flush done by fclose.
    bool ok = ferror(stream_) == 0;
    if (fclose(stream_) != 0) ok = false;
    stream_ = nullptr;
    if (!ok) {
        discard();
        return false;
    }
    SignalsHeldBack held;
    if (rename(tempName_.c_str(), finalName_.c_str()) != 0) {
        discard();
        return false;
    }
    unfinished.store(nullptr);
    tempName_.clear();
    finished_ = true;
    return true;
}

void OutputFile::discard() {
    if (stream_ != nullptr) {
        fclose(stream_);
        stream_ = nullptr;
    }
    if (!tempName_.empty()) {
        SignalsHeldBack held;
        unfinished.store(nullptr);
        unlink(tempName_.c_str());
        tempName_.clear();
    }
}
