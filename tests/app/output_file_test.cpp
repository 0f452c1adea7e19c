// The output file written under a temporary name: the name it takes beside
// the final one, never an existing file in its place, and the signals that
// remove it.

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/output_file.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"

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

// How the signal reaches the process while its output is unfinished.
enum class Delivery {
    kRaised,          // raised by the process itself
    kIgnoredAtStart,  // raised, but ignored before the handlers were installed
    kOtherThread,     // sent to the process and taken by a thread other than the writer
    kFault,           // a fault of the running code (SIGSEGV, SIGBUS)
    kAbort,           // abort()
};

struct SignalCase {
    std::string name;
    int sig;
    Delivery how;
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
    }
    cases.push_back({"TERM_ToAnotherThread", SIGTERM, Delivery::kOtherThread});
    cases.push_back({"SEGV_WriteToReadOnlyPage", SIGSEGV, Delivery::kFault});
    cases.push_back({"BUS_ReadBeyondMappedFile", SIGBUS, Delivery::kFault});
    cases.push_back({"ABRT_Abort", SIGABRT, Delivery::kAbort});
    return cases;
}

// Brings about the fault that the case names.
void fault(int sig, const std::string& emptyFile) {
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
}

class OutputFileSignals : public testing::TestWithParam<SignalCase> {};

// A signal that would end the process removes the unfinished file first,
// then ends the process by that signal, whatever the thread it lands on and
// whether it was sent or caused by a fault. One that was ignored when the
// handlers were installed (as under nohup) stays ignored: the file stays
// until the run itself drops it. Either way no temporary file is left. Run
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
        signal(c.sig, c.how == Delivery::kIgnoredAtStart ? SIG_IGN : SIG_DFL);
        removeUnfinishedOutputOnSignals();
        OutputFile output(path.c_str());
        if (!output.create()) return 3;
        fputs("partial\n", output.stream());
        fflush(output.stream());
        switch (c.how) {
            case Delivery::kRaised:
            case Delivery::kIgnoredAtStart:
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
                fault(c.sig, scratch.file("empty"));
                break;
            case Delivery::kAbort:
                abort();
        }
        // Still running: the unfinished file must still be there.
        return testsupport::pathExists(output.temporaryName()) ? 0 : 4;
    });
    if (c.how == Delivery::kIgnoredAtStart) {
        EXPECT_TRUE(r.exited) << "ended by signal " << r.signal;
        EXPECT_EQ(r.status, 0);
    } else {
        EXPECT_FALSE(r.exited) << "status " << r.status;
        EXPECT_EQ(r.signal, c.sig) << strsignal(r.signal);
    }
    EXPECT_EQ(testsupport::listDirectory(dir.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Table, OutputFileSignals, testing::ValuesIn(signalCases()),
                         [](const testing::TestParamInfo<SignalCase>& info) { return info.param.name; });

}  // namespace
