// The standard descriptors that the tool finds closed at start are taken by
// /dev/null before anything else can open a file on them.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "app/standard_streams.h"
#include "tests/support/child_process.h"

namespace {

struct ClosedCase {
    const char* name;
    std::vector<int> closed;  // standard descriptors closed beforehand
    const char* device;       // what to open on them
    bool taken;               // the expected result
};

void PrintTo(const ClosedCase& c, std::ostream* os) {
    *os << c.name;
}

const ClosedCase kClosed[] = {
    {"Stdin", {STDIN_FILENO}, "/dev/null", true},
    {"Stdout", {STDOUT_FILENO}, "/dev/null", true},
    {"Stderr", {STDERR_FILENO}, "/dev/null", true},
    {"AllThree", {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}, "/dev/null", true},
    {"StdoutAndStderr", {STDOUT_FILENO, STDERR_FILENO}, "/dev/null", true},
    {"NoneClosed", {}, "/dev/null", true},
    // Nothing to open: a missing device does not matter.
    {"NoneClosedNoDevice", {}, "/nonexistent/null", true},
    {"StdoutClosedNoDevice", {STDOUT_FILENO}, "/nonexistent/null", false},
};

class StandardStreams : public testing::TestWithParam<ClosedCase> {};

// Each closed descriptor holds the device afterwards, open for reading
// (standard input) or writing (the other two); each open one is the file it
// was. Run in a child process, whose descriptors this changes; its exit
// status tells the first descriptor found wrong (10 + its number), 1 for a
// result other than expected.
TEST_P(StandardStreams, ClosedOnesTakeTheDevice) {
    const ClosedCase& c = GetParam();
    testsupport::RunResult r = testsupport::runInChild([&]() -> int {
        struct stat before[3];
        for (int fd = 0; fd < 3; fd++) {
            if (fstat(fd, &before[fd]) != 0) return 2;
        }
        struct stat device;
        const bool deviceExists = stat(c.device, &device) == 0;
        bool closed[3] = {false, false, false};
        for (int fd : c.closed) {
            close(fd);
            closed[fd] = true;
        }
        if (takeClosedStandardDescriptors(c.device) != c.taken) return 1;
        if (!c.taken) return 0;
        for (int fd = 0; fd < 3; fd++) {
            struct stat now;
            if (fstat(fd, &now) != 0) return 10 + fd;
            const struct stat& want = closed[fd] ? device : before[fd];
            if (closed[fd] && !deviceExists) return 10 + fd;
            if (now.st_dev != want.st_dev || now.st_ino != want.st_ino) return 10 + fd;
            const int mode = fcntl(fd, F_GETFL) & O_ACCMODE;
            if (closed[fd] && mode != (fd == STDIN_FILENO ? O_RDONLY : O_WRONLY)) return 10 + fd;
        }
        return 0;
    });
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    EXPECT_EQ(r.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, StandardStreams, testing::ValuesIn(kClosed),
                         [](const testing::TestParamInfo<ClosedCase>& info) { return info.param.name; });

}  // namespace
