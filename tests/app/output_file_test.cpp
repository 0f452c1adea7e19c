// The output file written under a temporary name: the name it takes beside
// the final one, never an existing file in its place, and the signals that
// remove it.

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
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

// A signal that removes the unfinished file ends the process as the signal
// says; one that was ignored when the handlers were installed (as under
// nohup) stays ignored and the run goes on. Either way no temporary file is
// left. Run in a child process, whose signal handling this changes.
TEST(OutputFileSignals, RemoveTheUnfinishedFileUnlessIgnored) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        for (bool ignored : {false, true}) {
            SCOPED_TRACE(std::string(strsignal(sig)) + (ignored ? ", ignored at start" : ""));
            TempDir dir;
            ASSERT_TRUE(dir.ok());
            const std::string path = dir.file("out.tree");
            testsupport::RunResult r = testsupport::runInChild([&]() -> int {
                signal(sig, ignored ? SIG_IGN : SIG_DFL);
                removeUnfinishedOutputOnSignals();
                OutputFile output(path.c_str());
                if (!output.create()) return 3;
                fputs("partial\n", output.stream());
                fflush(output.stream());
                raise(sig);
                return 0;
            });
            if (ignored) {
                EXPECT_TRUE(r.exited) << "ended by signal " << r.signal;
                EXPECT_EQ(r.status, 0);
            } else {
                EXPECT_FALSE(r.exited) << "status " << r.status;
                EXPECT_EQ(r.signal, sig);
            }
            EXPECT_EQ(testsupport::listDirectory(dir.path()), std::vector<std::string>{});
        }
    }
}

}  // namespace
