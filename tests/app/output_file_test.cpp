// The output file, without a name until it is whole or named from the
// start: the temporary name it takes beside the final one, never an
// existing file in its place, the signals that remove it, and the existing
// files of the final name that it replaces (with their mode and owner) or
// keeps.

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/output_file.h"
#include "tests/support/child_process.h"
#include "tests/support/faults.h"
#include "tests/support/files.h"
#include "tests/support/unnamed_files.h"

namespace {

using testsupport::TempDir;

// The longest file name the directory takes, or 0 when it cannot be told.
size_t longestName(const std::string& dir) {
    long max = pathconf(dir.c_str(), _PC_NAME_MAX);
    return max > 0 ? static_cast<size_t>(max) : 0;
}

// Every final name the directory takes can be written, however long: the
// temporary name is short, hidden and lies beside it. A name one byte too
// long is refused before anything is created.
TEST(OutputFileName, TemporaryNameFitsWhereverTheFinalNameDoes) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const size_t limit = longestName(dir.path());
    if (limit == 0) GTEST_SKIP() << "the longest file name here is unknown";
    for (size_t length : {size_t(1), limit - 20, limit}) {
        SCOPED_TRACE(length);
        const std::string base(length, 'n');
        OutputFile output(dir.file(base).c_str());
        ASSERT_TRUE(output.create());
        const std::string temporary = output.temporaryName();
        ASSERT_EQ(temporary.compare(0, dir.path().size() + 1, dir.path() + "/"), 0) << temporary;
        const std::string name = temporary.substr(dir.path().size() + 1);
        EXPECT_EQ(name.find('/'), std::string::npos) << name;
        EXPECT_EQ(name.rfind(".tobrin.", 0), 0u) << name;
        EXPECT_EQ(name.substr(name.size() - 4), ".tmp") << name;
        EXPECT_LE(name.size(), 53u) << name;
        fputs("tree\n", output.stream());
        ASSERT_TRUE(output.finish());
        EXPECT_EQ(testsupport::readWholeFile(dir.file(base)), "tree\n");
        EXPECT_EQ(testsupport::listDirectory(dir.path()), std::vector<std::string>{base});
        unlink(dir.file(base).c_str());
    }
    OutputFile tooLong(dir.file(std::string(limit + 1, 'n')).c_str());
    EXPECT_FALSE(tooLong.create());
    EXPECT_EQ(testsupport::listDirectory(dir.path()), std::vector<std::string>{});
}

// Files already holding the names that the next output of this process
// would try are neither truncated nor taken over: it picks a name of its
// own.
TEST(OutputFileName, ExistingFileOfTheTemporaryNameIsLeftAlone) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    OutputFile first(dir.file("first.tree").c_str());
    ASSERT_TRUE(first.create());
    // ".tobrin.<pid>.<count>.tmp": the following counts come next.
    const std::string name = first.temporaryName();
    const std::string::size_type countAt = name.rfind('.', name.size() - 5) + 1;
    const unsigned long long count = std::stoull(name.substr(countAt, name.size() - 4 - countAt));
    std::vector<std::string> taken;
    for (unsigned long long next = count + 1; next <= count + 3; next++) {
        taken.push_back(name.substr(0, countAt) + std::to_string(next) + ".tmp");
        testsupport::writeFile(taken.back(), "someone else's bytes\n");
    }

    OutputFile second(dir.file("second.tree").c_str());
    ASSERT_TRUE(second.create());
    fputs("tree\n", second.stream());
    fflush(second.stream());
    for (const std::string& path : taken) {
        EXPECT_NE(second.temporaryName(), path);
        EXPECT_EQ(testsupport::readWholeFile(path), "someone else's bytes\n") << path;
    }
    ASSERT_TRUE(second.finish());
    EXPECT_EQ(testsupport::readWholeFile(dir.file("second.tree")), "tree\n");
}

// A file that takes the temporary name while the output has none yet is
// neither replaced nor taken over: the output takes another name when it is
// finished.
TEST(OutputFileName, FileThatTakesTheTemporaryNameMeanwhileIsLeftAlone) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    OutputFile output(dir.file("out.tree").c_str());
    ASSERT_TRUE(output.create());
    if (output.named()) GTEST_SKIP() << "no files without a name in " << dir.path();
    const std::string taken = output.temporaryName();
    testsupport::writeFile(taken, "someone else's bytes\n");
    fputs("tree\n", output.stream());
    ASSERT_TRUE(output.finish());
    EXPECT_EQ(testsupport::readWholeFile(taken), "someone else's bytes\n");
    EXPECT_EQ(testsupport::readWholeFile(dir.file("out.tree")), "tree\n");
    const std::string takenName = taken.substr(taken.rfind('/') + 1);
    EXPECT_EQ(testsupport::listDirectory(dir.path()), (std::vector<std::string>{takenName, "out.tree"}));
}

// How the signal reaches the process while its output is unfinished.
enum class Delivery {
    kRaised,                 // raised by the process itself
    kIgnoredAtStart,         // raised, but ignored before the handlers were installed
    kHandledAtStart,         // raised, with a handler (sa_handler) installed before ours
    kSigInfoHandledAtStart,  // the same with an SA_SIGINFO handler (sa_sigaction)
    kOtherThread,            // sent to the process and taken by a thread other than the writer
    kFault,                  // a fault of the running code (SIGSEGV, SIGBUS)
    kAbort,                  // abort()
};

struct SignalCase {
    std::string name;
    int sig;
    Delivery how;
    bool named = false;  // the file is named from the start (no unnamed files)
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.name;
}

// Every signal that can be caught and ends the process by default, with a
// core dump or without; the real-time ones at both ends of their range.
std::vector<SignalCase> signalCases() {
    const std::vector<std::pair<std::string, int>> terminating = {
        {"HUP", SIGHUP},   {"INT", SIGINT},   {"QUIT", SIGQUIT},     {"ILL", SIGILL},           {"TRAP", SIGTRAP},
        {"ABRT", SIGABRT}, {"BUS", SIGBUS},   {"FPE", SIGFPE},       {"USR1", SIGUSR1},         {"SEGV", SIGSEGV},
        {"USR2", SIGUSR2}, {"PIPE", SIGPIPE}, {"ALRM", SIGALRM},     {"TERM", SIGTERM},         {"STKFLT", SIGSTKFLT},
        {"XCPU", SIGXCPU}, {"XFSZ", SIGXFSZ}, {"VTALRM", SIGVTALRM}, {"PROF", SIGPROF},         {"IO", SIGIO},
        {"PWR", SIGPWR},   {"SYS", SIGSYS},   {"RTMIN", SIGRTMIN},   {"RTMIN_1", SIGRTMIN + 1}, {"RTMAX", SIGRTMAX}};
    std::vector<SignalCase> cases;
    for (const auto& named : terminating) {
        cases.push_back({named.first, named.second, Delivery::kRaised});
        cases.push_back({named.first + "_IgnoredAtStart", named.second, Delivery::kIgnoredAtStart});
        cases.push_back({named.first + "_HandledAtStart", named.second, Delivery::kHandledAtStart});
        cases.push_back({named.first + "_SigInfoHandledAtStart", named.second, Delivery::kSigInfoHandledAtStart});
    }
    cases.push_back({"TERM_ToAnotherThread", SIGTERM, Delivery::kOtherThread});
    cases.push_back({"SEGV_WriteToReadOnlyPage", SIGSEGV, Delivery::kFault});
    cases.push_back({"BUS_ReadBeyondMappedFile", SIGBUS, Delivery::kFault});
    cases.push_back({"ABRT_Abort", SIGABRT, Delivery::kAbort});
    // The same with the file named from the start, which the handler removes.
    const size_t unnamed = cases.size();
    for (size_t i = 0; i < unnamed; i++) {
        SignalCase named = cases[i];
        named.name += "_Named";
        named.named = true;
        cases.push_back(named);
    }
    return cases;
}

// The signal that reached a handler installed before ours (as a profiler or
// a sanitizer installs its own), 0 while none has.
volatile sig_atomic_t earlierHandlerTook = 0;

extern "C" void earlierHandler(int sig) {
    earlierHandlerTook = sig;
}

extern "C" void earlierSigInfoHandler(int sig, siginfo_t* info, void*) {
    if (info != nullptr && info->si_signo == sig) earlierHandlerTook = sig;
}

// Gives the signal the disposition that the case finds at start.
void dispositionAtStart(const SignalCase& c) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    sigemptyset(&action.sa_mask);
    if (c.how == Delivery::kSigInfoHandledAtStart) {
        action.sa_sigaction = earlierSigInfoHandler;
        action.sa_flags = SA_SIGINFO;
    } else {
        action.sa_handler = c.how == Delivery::kIgnoredAtStart   ? SIG_IGN
                            : c.how == Delivery::kHandledAtStart ? earlierHandler
                                                                 : SIG_DFL;
    }
    sigaction(c.sig, &action, nullptr);
}

class OutputFileSignals : public testing::TestWithParam<SignalCase> {};

// A signal that would end the process removes the unfinished file first,
// then ends the process by that signal, whatever the thread it lands on and
// whether it was sent or caused by a fault. One that was ignored when the
// handlers were installed (as under nohup) stays ignored, and one that had
// a handler then (a profiler's, a sanitizer's) keeps it: the file stays
// and the run goes on to write its output. No temporary file is left. Run
// in a child process (without core dumps), whose signal handling this
// changes.
TEST_P(OutputFileSignals, RemoveTheUnfinishedFileUnlessIgnored) {
    const SignalCase& c = GetParam();
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    TempDir scratch;
    ASSERT_TRUE(scratch.ok());
    const std::string path = dir.file("out.tree");
    testsupport::RunResult r = testsupport::runInChild([&]() -> int {
        const struct rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        dispositionAtStart(c);
        removeUnfinishedOutputOnSignals();
        std::unique_ptr<testsupport::UnnamedFilesRefused> refused;
        if (c.named) refused = std::make_unique<testsupport::UnnamedFilesRefused>();
        OutputFile output(path.c_str());
        if (!output.create()) return 3;
        if (output.named() != c.named) return testsupport::kChildHasNoUnnamedFile;
        fputs("partial\n", output.stream());
        fflush(output.stream());
        switch (c.how) {
            case Delivery::kRaised:
            case Delivery::kIgnoredAtStart:
            case Delivery::kHandledAtStart:
            case Delivery::kSigInfoHandledAtStart:
                raise(c.sig);
                break;
            case Delivery::kOtherThread: {
                std::thread other([] {
                    for (;;) pause();
                });
                other.detach();
                sigset_t writer;
                sigemptyset(&writer);
                sigaddset(&writer, c.sig);
                pthread_sigmask(SIG_BLOCK, &writer, nullptr);
                kill(getpid(), c.sig);
                sleep(10);
                break;
            }
            case Delivery::kFault:
                testsupport::bringAboutFault(c.sig, scratch.file("empty"));
                break;
            case Delivery::kAbort:
                abort();
        }
        const bool handledAtStart = c.how == Delivery::kHandledAtStart || c.how == Delivery::kSigInfoHandledAtStart;
        if (handledAtStart && earlierHandlerTook != c.sig) return 5;
        // Still running: the unfinished file must still be there, and take
        // the final name.
        return output.finish() ? 0 : 4;
    });
    if (r.exited && r.status == testsupport::kChildHasNoUnnamedFile)
        GTEST_SKIP() << "no files without a name in " << dir.path();
    if (c.how == Delivery::kIgnoredAtStart || c.how == Delivery::kHandledAtStart ||
        c.how == Delivery::kSigInfoHandledAtStart) {
        EXPECT_TRUE(r.exited) << "ended by signal " << r.signal;
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(testsupport::listDirectory(dir.path()), std::vector<std::string>{"out.tree"});
        EXPECT_EQ(testsupport::readWholeFile(path), "partial\n");
    } else {
        EXPECT_FALSE(r.exited) << "status " << r.status;
        EXPECT_EQ(r.signal, c.sig) << strsignal(r.signal);
        EXPECT_EQ(testsupport::listDirectory(dir.path()), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Table, OutputFileSignals, testing::ValuesIn(signalCases()),
                         [](const testing::TestParamInfo<SignalCase>& info) { return info.param.name; });

// A user whom file permissions bind: the caller (uid and gid 0 here), or
// nobody when the tests run as root, since the superuser may write any file.
// False when there is no such user.
bool unprivilegedUser(uid_t* uid, gid_t* gid) {
    *uid = 0;
    *gid = 0;
    if (geteuid() != 0) return true;
    const struct passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr || nobody->pw_uid == 0) return false;
    *uid = nobody->pw_uid;
    *gid = nobody->pw_gid;
    return true;
}

// Becomes the user (nothing to do for uid 0); false when that fails.
bool becomeUser(uid_t uid, gid_t gid) {
    return uid == 0 || (setgroups(0, nullptr) == 0 && setgid(gid) == 0 && setuid(uid) == 0);
}

// What lies at the final name before the output is written.
struct ExistingCase {
    const char* name;
    bool link;      // a symbolic link to target.tree, else the file itself
    mode_t mode;    // of the file (the target): 0 when there is none
    bool replaced;  // whether the new output takes the final name
};

void PrintTo(const ExistingCase& c, std::ostream* os) {
    *os << c.name;
}

const ExistingCase kExisting[] = {
    {"ReadOnlyFile", false, 0444, false},
    {"WritableFile", false, 0644, true},
    {"WriteOnlyFile", false, 0200, true},
    {"LinkToReadOnlyFile", true, 0444, false},
    // The link itself is replaced by the new file; its target stays.
    {"LinkToWritableFile", true, 0644, true},
    {"LinkToNothing", true, 0, true},
};

class OutputFileExisting : public testing::TestWithParam<ExistingCase> {};

// An existing file of the final name that the user may not write (made
// read-only to protect it) is kept: content and mode, and nothing is
// created. One the user may write is replaced. A symbolic link is replaced
// by the new file, never written through, but only when the user may write
// its target.
TEST_P(OutputFileExisting, ReplacedOnlyWhenItCouldBeWritten) {
    const ExistingCase& c = GetParam();
    uid_t uid;
    gid_t gid;
    if (!unprivilegedUser(&uid, &gid)) GTEST_SKIP() << "no unprivileged user to write as";
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    const std::string finalName = dir.file("out.tree");
    const std::string target = c.link ? dir.file("target.tree") : finalName;
    const std::string earlier = "objects\tan earlier tree\n";
    // The files are made by the user the output is written as, so that they
    // are that user's own.
    testsupport::RunResult r = testsupport::runInChild([&]() -> int {
        if (!becomeUser(uid, gid)) return 20;
        if (c.mode != 0) {
            testsupport::writeFile(target, earlier);
            if (chmod(target.c_str(), c.mode) != 0) return 21;
        }
        if (c.link && symlink("target.tree", finalName.c_str()) != 0) return 22;
        OutputFile output(finalName.c_str());
        if (!output.create()) return 10;
        fputs("objects\ta new tree\n", output.stream());
        return output.finish() ? 0 : 11;
    });
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    ASSERT_EQ(r.status, c.replaced ? 0 : 10);

    struct stat st;
    ASSERT_EQ(lstat(finalName.c_str(), &st), 0);
    if (c.replaced) {
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(testsupport::readWholeFile(finalName), "objects\ta new tree\n");
    } else {
        EXPECT_EQ(S_ISLNK(st.st_mode), c.link);
    }
    if (c.mode != 0 && (c.link || !c.replaced)) {
        EXPECT_EQ(testsupport::readWholeFile(target), earlier);
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
    }
    std::vector<std::string> names = {"out.tree"};
    if (c.link && c.mode != 0) names.push_back("target.tree");
    EXPECT_EQ(testsupport::listDirectory(dir.path()), names);
}

INSTANTIATE_TEST_SUITE_P(Table, OutputFileExisting, testing::ValuesIn(kExisting),
                         [](const testing::TestParamInfo<ExistingCase>& info) { return info.param.name; });

// Who runs the output that replaces an earlier file, and whose that file is.
enum class Runner {
    kCaller,         // the caller, owner of the earlier file
    kRootForOther,   // root; the earlier file is another user's
    kUserOverRoots,  // an unprivileged user; the earlier file is root's
};

struct ReplacedCase {
    const char* name;
    bool link;    // a symbolic link to target.tree, else the file itself
    mode_t mode;  // of the earlier file (the target): 0 when there is none
    Runner runner;
    mode_t expected;
};

void PrintTo(const ReplacedCase& c, std::ostream* os) {
    *os << c.name;
}

// Written under the umask 022, which gives a new file 0644.
const ReplacedCase kReplaced[] = {
    {"NewFile", false, 0, Runner::kCaller, 0644},
    {"Mode600", false, 0600, Runner::kCaller, 0600},
    {"Mode640", false, 0640, Runner::kCaller, 0640},
    {"Mode604", false, 0604, Runner::kCaller, 0604},
    {"LinkToMode604", true, 0604, Runner::kCaller, 0604},
    // Only root replaces a read-only file.
    {"Mode444AsRoot", false, 0444, Runner::kRootForOther, 0444},
    // Giving an executable file to another owner clears its set-id bits,
    // which come back.
    {"SetIdsAsRoot", false, 06750, Runner::kRootForOther, 06750},
    {"RootsFileAsUser", false, 0666, Runner::kUserOverRoots, 0666},
};

// Another user and group than root's and nobody's, for files root gives away.
const uid_t kOtherUid = 4321;
const gid_t kOtherGid = 4322;

class OutputFileReplaced : public testing::TestWithParam<ReplacedCase> {};

// A replaced file's permission bits (for a link: its target's) pass to the
// new file, whatever the umask; its owner and group too where the system
// allows it (as root), else the runner's stay without an error. A new file
// gets 0666 less the umask.
TEST_P(OutputFileReplaced, KeepsTheModeAndOwnerOfTheReplacedFile) {
    const ReplacedCase& c = GetParam();
    if (c.runner != Runner::kCaller && geteuid() != 0) GTEST_SKIP() << "needs root";
    uid_t uid = geteuid();
    gid_t gid = getegid();
    if (c.runner == Runner::kUserOverRoots && (!unprivilegedUser(&uid, &gid) || uid == 0)) {
        GTEST_SKIP() << "no unprivileged user to write as";
    }
    if (c.runner == Runner::kRootForOther) {
        uid = kOtherUid;
        gid = kOtherGid;
    }
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    const std::string finalName = dir.file("out.tree");
    const std::string target = c.link ? dir.file("target.tree") : finalName;
    const std::string earlier = "objects\tan earlier tree\n";
    testsupport::RunResult r = testsupport::runInChild([&]() -> int {
        umask(022);
        if (c.mode != 0) {
            testsupport::writeFile(target, earlier);
            if (c.runner == Runner::kRootForOther && chown(target.c_str(), kOtherUid, kOtherGid) != 0) return 20;
            if (chmod(target.c_str(), c.mode) != 0) return 21;
        }
        if (c.link && symlink("target.tree", finalName.c_str()) != 0) return 22;
        if (c.runner == Runner::kUserOverRoots && !becomeUser(uid, gid)) return 23;
        OutputFile output(finalName.c_str());
        if (!output.create()) return 10;
        fputs("objects\ta new tree\n", output.stream());
        return output.finish() ? 0 : 11;
    });
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    ASSERT_EQ(r.status, 0);

    struct stat st;
    ASSERT_EQ(lstat(finalName.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, c.expected) << std::oct << (st.st_mode & 07777);
    EXPECT_EQ(st.st_uid, uid);
    EXPECT_EQ(st.st_gid, gid);
    EXPECT_EQ(testsupport::readWholeFile(finalName), "objects\ta new tree\n");
    if (c.link) {
        EXPECT_EQ(testsupport::readWholeFile(target), earlier);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, OutputFileReplaced, testing::ValuesIn(kReplaced),
                         [](const testing::TestParamInfo<ReplacedCase>& info) { return info.param.name; });

// The tool on an input whose tree of an earlier run is read-only: the input
// is reported at once and skipped, the next one is processed, the run ends
// with status 1 and the read-only tree is as it was.
TEST(OutputFileExistingTool, ReadOnlyTreeIsKeptAndItsInputSkipped) {
    uid_t uid;
    gid_t gid;
    if (!unprivilegedUser(&uid, &gid)) GTEST_SKIP() << "no unprivileged user to run the tool as";
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    const char* const matrix =
        "%%MatrixMarket matrix coordinate real symmetric\n"
        "3 3 6\n"
        "1 1 1.0\n1 2 0.8\n1 3 0.1\n2 2 1.0\n2 3 0.2\n3 3 1.0\n";
    testsupport::writeFile(dir.file("kept.mtx"), matrix);
    testsupport::writeFile(dir.file("next.mtx"), matrix);
    const std::string tree = dir.file("kept.2.k2_2.tree");
    const std::string earlier = "objects\tan earlier tree\n";
    testsupport::writeFile(tree, earlier);
    ASSERT_EQ(chmod(tree.c_str(), 0444), 0);
    testsupport::ToolLimits limits;
    if (uid != 0) {
        // The tree is the user's own, as a file made read-only by its owner.
        ASSERT_EQ(chown(tree.c_str(), uid, gid), 0);
        for (const char* input : {"kept.mtx", "next.mtx"}) {
            ASSERT_EQ(chmod(dir.file(input).c_str(), 0644), 0);
        }
        limits.uid = uid;
        limits.gid = gid;
        testsupport::RunResult probe = testsupport::runTool(TOBRIN_EXE, dir.path(), {"--version"}, limits);
        if (!probe.exited || probe.status != 0) {
            GTEST_SKIP() << "the tool cannot run as nobody here (status " << probe.status << ")";
        }
    }

    testsupport::RunResult r = testsupport::runTool(
        TOBRIN_EXE, dir.path(), {"-m", "2", "--kmin=2", "--kmax=2", "--iters=20", "kept.mtx", "next.mtx"}, limits);
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    const std::string::size_type refused = r.out.find("Cannot open output file: 'kept.2.k2_2.tree'\n");
    const std::string::size_type next = r.out.find("Processing file next.mtx...\n");
    ASSERT_NE(refused, std::string::npos) << r.out;
    ASSERT_NE(next, std::string::npos) << r.out;
    EXPECT_LT(refused, next);
    EXPECT_EQ(r.out.substr(0, refused).find("Initializing"), std::string::npos) << "reported after the work";
    EXPECT_NE(r.out.find("Wrote soft hierarchy to file next.2.k2_2.tree\n"), std::string::npos) << r.out;

    EXPECT_EQ(testsupport::readWholeFile(tree), earlier);
    struct stat st;
    ASSERT_EQ(stat(tree.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(testsupport::listDirectory(dir.path()),
              (std::vector<std::string>{"kept.2.k2_2.tree", "kept.mtx", "next.2.k2_2.tree", "next.mtx"}));
}

}  // namespace
