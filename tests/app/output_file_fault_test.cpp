// Faults of the running code, and signals sent, while the output file is
// being created, named, renamed or removed, with the signals that can wait
// held back: the handler still removes the unfinished file. And a sync that
// fails. A program of its own, since it puts its own rename, fdopen,
// linkat, unlink and fsync (and, from tests/support/unnamed_files.cpp, open)
// in place of the C library's for every caller.

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/output_file.h"
#include "tests/support/child_process.h"
#include "tests/support/faults.h"
#include "tests/support/files.h"
#include "tests/support/unnamed_files.h"

namespace {

// The signal that the next rename raises, by a real fault or by abort();
// 0: rename as usual.
volatile sig_atomic_t renameRaises = 0;
// The file that a SIGBUS fault maps.
std::string faultScratch;
// The fault that fdopen brings about before it opens the stream; 0: none.
volatile sig_atomic_t fdopenRaises = 0;
// The fault that the next unlink of a temporary file of the output brings
// about before it removes the file; 0: none.
volatile sig_atomic_t unlinkRaises = 0;
// The signal that linkat sends to the process right after it made the link,
// and the one sent right after a temporary file of the output was created
// under its name; 0: none.
volatile sig_atomic_t linkatSends = 0;
volatile sig_atomic_t createSends = 0;
// Whether fsync fails (EIO) for a regular file, for a directory.
volatile sig_atomic_t fileSyncFails = 0;
volatile sig_atomic_t directorySyncFails = 0;

bool isTemporaryName(const char* path) {
    return std::strstr(path, ".tobrin.") != nullptr;
}

void sendAfterCreate(const char* path) {
    if (createSends != 0 && isTemporaryName(path)) kill(getpid(), createSends);
}

}  // namespace

namespace {

// Meant for the child process of a test: no core dumps, sig back at its
// default action (a sanitizer's handler dropped), the handlers that remove
// the unfinished output installed, and the file a SIGBUS fault maps.
void takeSignalsInChild(int sig, const std::string& scratchFile) {
    const struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    signal(sig, SIG_DFL);
    removeUnfinishedOutputOnSignals();
    faultScratch = scratchFile;
}

}  // namespace

// Takes the place of the C library's rename for the whole program, the
// output file's included.
extern "C" int rename(const char* from, const char* to) noexcept {
    const int sig = renameRaises;
    if (sig == SIGABRT) abort();
    if (sig != 0) {
        testsupport::bringAboutFault(sig, faultScratch);
        return -1;
    }
    return renameat(AT_FDCWD, from, AT_FDCWD, to);
}

extern "C" FILE* fdopen(int fd, const char* mode) noexcept {
    const int sig = fdopenRaises;
    if (sig != 0) testsupport::bringAboutFault(sig, faultScratch);
    using Fdopen = FILE* (*)(int, const char*);
    static const Fdopen real = reinterpret_cast<Fdopen>(dlsym(RTLD_NEXT, "fdopen"));
    return real(fd, mode);
}

extern "C" int unlink(const char* path) noexcept {
    const int sig = unlinkRaises;
    if (sig != 0 && isTemporaryName(path)) {
        // Once: the handler's own unlink removes the file.
        unlinkRaises = 0;
        testsupport::bringAboutFault(sig, faultScratch);
    }
    return unlinkat(AT_FDCWD, path, 0);
}

extern "C" int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) noexcept {
    const int made = static_cast<int>(syscall(SYS_linkat, fromDir, from, toDir, to, flags));
    if (made == 0 && linkatSends != 0) kill(getpid(), linkatSends);
    return made;
}

extern "C" int fsync(int fd) {
    struct stat st;
    if (fstat(fd, &st) == 0 &&
        ((S_ISREG(st.st_mode) && fileSyncFails != 0) || (S_ISDIR(st.st_mode) && directorySyncFails != 0))) {
        errno = EIO;
        return -1;
    }
    return static_cast<int>(syscall(SYS_fsync, fd));
}

namespace {

struct FaultCase {
    const char* name;
    int sig;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

const FaultCase kFaults[] = {
    {"SEGV", SIGSEGV}, {"BUS", SIGBUS}, {"FPE", SIGFPE},   {"ILL", SIGILL},
    {"TRAP", SIGTRAP}, {"SYS", SIGSYS}, {"ABRT", SIGABRT},
};

class OutputFileFault : public testing::TestWithParam<FaultCase> {};

// The process ends by the signal and leaves no file behind: neither the
// final name, which the rename never gave, nor the temporary file. Run in a
// child process (without core dumps), whose signal handling this changes;
// the signal's handler of the sanitizers, if any, is dropped first.
TEST_P(OutputFileFault, DuringRenameRemovesTheUnfinishedFile) {
    const FaultCase& c = GetParam();
    if (c.sig != SIGABRT && !testsupport::canBringAboutFault(c.sig)) {
        GTEST_SKIP() << "no such fault on this machine";
    }
    testsupport::TempDir dir;
    ASSERT_TRUE(dir.ok());
    testsupport::TempDir scratch;
    ASSERT_TRUE(scratch.ok());
    const std::string path = dir.file("out.tree");
    testsupport::RunResult r = testsupport::runInChild([&]() -> int {
        takeSignalsInChild(c.sig, scratch.file("empty"));
        OutputFile output(path.c_str());
        if (!output.create()) return 3;
        fputs("tree\n", output.stream());
        renameRaises = c.sig;
        output.finish();
        // Still running: the rename neither faulted nor aborted.
        return 4;
    });
    EXPECT_FALSE(r.exited) << "status " << r.status;
    EXPECT_EQ(r.signal, c.sig) << strsignal(r.signal);
    EXPECT_EQ(testsupport::listDirectory(dir.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Table, OutputFileFault, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

// Where the fault or the signal comes.
enum class Step {
    kCreated,  // sent right after the file was created under its name
    kFdopen,   // a fault inside fdopen, once the file exists
    kLinked,   // sent right after the file took its temporary name
    kDiscard,  // a fault inside the unlink that removes the file
};

struct WindowCase {
    const char* name;
    bool named;  // the file is named from the start (no unnamed files)
    Step step;
    int sig;
};

void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.name;
}

const WindowCase kWindows[] = {
    {"Created_TERM_Named", true, Step::kCreated, SIGTERM}, {"Created_ABRT_Named", true, Step::kCreated, SIGABRT},
    {"Linked_TERM", false, Step::kLinked, SIGTERM},        {"Linked_ABRT", false, Step::kLinked, SIGABRT},
    {"Fdopen_SEGV_Named", true, Step::kFdopen, SIGSEGV},   {"Fdopen_SEGV", false, Step::kFdopen, SIGSEGV},
    {"Discard_SEGV_Named", true, Step::kDiscard, SIGSEGV},
};

class OutputFileWindow : public testing::TestWithParam<WindowCase> {};

// At each moment where the file has a name that the signal handler does not
// know yet, or no longer knows, a signal sent from outside waits (TERM,
// ABRT) and a fault finds the name shown already: the process ends by the
// signal and leaves no file behind. Run in a child process (without core
// dumps), whose signal handling this changes.
TEST_P(OutputFileWindow, SignalLeavesNoFile) {
    const WindowCase& c = GetParam();
    testsupport::TempDir dir;
    ASSERT_TRUE(dir.ok());
    testsupport::TempDir scratch;
    ASSERT_TRUE(scratch.ok());
    const std::string path = dir.file("out.tree");
    testsupport::RunResult r = testsupport::runInChild([&]() -> int {
        takeSignalsInChild(c.sig, scratch.file("empty"));
        std::unique_ptr<testsupport::UnnamedFilesRefused> refused;
        if (c.named) refused = std::make_unique<testsupport::UnnamedFilesRefused>();
        if (c.step == Step::kCreated) {
            createSends = c.sig;
            testsupport::afterNamedCreate = sendAfterCreate;
        }
        if (c.step == Step::kFdopen) fdopenRaises = c.sig;
        OutputFile output(path.c_str());
        if (!output.create()) return 3;
        if (output.named() != c.named) return testsupport::kChildHasNoUnnamedFile;
        fputs("tree\n", output.stream());
        if (c.step == Step::kDiscard) {
            unlinkRaises = c.sig;
            output.discard();
        }
        if (c.step == Step::kLinked) {
            linkatSends = c.sig;
            output.finish();
        }
        // Still running: the signal never came, or did not end the process.
        return 4;
    });
    if (r.exited && r.status == testsupport::kChildHasNoUnnamedFile)
        GTEST_SKIP() << "no files without a name in " << dir.path();
    EXPECT_FALSE(r.exited) << "status " << r.status;
    EXPECT_EQ(r.signal, c.sig) << strsignal(r.signal);
    EXPECT_EQ(testsupport::listDirectory(dir.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Table, OutputFileWindow, testing::ValuesIn(kWindows),
                         [](const testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

struct SyncCase {
    const char* name;
    bool named;      // the file is named from the start (no unnamed files)
    bool fileFails;  // fsync fails for the file, else for its directory
};

void PrintTo(const SyncCase& c, std::ostream* os) {
    *os << c.name;
}

const SyncCase kSyncs[] = {
    {"FileSyncFails", false, true},
    {"FileSyncFails_Named", true, true},
    {"DirectorySyncFails", false, false},
    {"DirectorySyncFails_Named", true, false},
};

class OutputFileSync : public testing::TestWithParam<SyncCase> {};

// The file reaches the disk before it takes the final name: when that fails
// the output is not finished, the earlier tree is kept and nothing is left.
// A directory that cannot be synced after the rename is no failure.
TEST_P(OutputFileSync, FileSyncedBeforeItTakesTheName) {
    const SyncCase& c = GetParam();
    testsupport::TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string path = dir.file("out.tree");
    testsupport::writeFile(path, "an earlier tree\n");
    std::unique_ptr<testsupport::UnnamedFilesRefused> refused;
    if (c.named) refused = std::make_unique<testsupport::UnnamedFilesRefused>();
    OutputFile output(path.c_str());
    ASSERT_TRUE(output.create());
    fputs("a new tree\n", output.stream());
    fileSyncFails = c.fileFails;
    directorySyncFails = !c.fileFails;
    const bool finished = output.finish();
    fileSyncFails = 0;
    directorySyncFails = 0;
    EXPECT_EQ(finished, !c.fileFails);
    EXPECT_EQ(output.finished(), !c.fileFails);
    EXPECT_EQ(testsupport::readWholeFile(path), c.fileFails ? "an earlier tree\n" : "a new tree\n");
    EXPECT_EQ(testsupport::listDirectory(dir.path()), std::vector<std::string>{"out.tree"});
}

INSTANTIATE_TEST_SUITE_P(Table, OutputFileSync, testing::ValuesIn(kSyncs),
                         [](const testing::TestParamInfo<SyncCase>& info) { return info.param.name; });

}  // namespace
