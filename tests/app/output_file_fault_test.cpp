// A fault, or an abort, of the running code while the output file is being
// renamed to its final name, with the signals that can wait held back: the
// handler still removes the unfinished file. A program of its own, since it
// puts its own rename in place of the C library's for every caller.

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/output_file.h"
#include "tests/support/child_process.h"
#include "tests/support/faults.h"
#include "tests/support/files.h"

namespace {

// The signal that the next rename raises, by a real fault or by abort();
// 0: rename as usual.
volatile sig_atomic_t renameRaises = 0;
// The file that a SIGBUS fault maps.
std::string faultScratch;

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
        const struct rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        signal(c.sig, SIG_DFL);
        removeUnfinishedOutputOnSignals();
        faultScratch = scratch.file("empty");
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

}  // namespace
