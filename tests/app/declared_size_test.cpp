// The sizes a matrix file declares are checked against the memory within
// reach as soon as its size line is read: a small file that announces a
// huge matrix is refused as out of memory before the matrix is built, while
// a run that fits with every member at --kmin goes on. Every run is under an
// address-space limit, so that none can take the memory it announces.

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/files.h"

namespace {

using testsupport::RunResult;
using testsupport::TempDir;

const rlim_t kLimit = rlim_t(2) << 30;

// Runs the tool in dir on net.mtx with the options, under the limit.
RunResult runOnNet(const TempDir& dir, std::vector<std::string> options) {
    options.push_back("net.mtx");
    testsupport::ToolLimits limits;
    limits.addressSpace = kLimit;
    // Only against a hang: every run here ends at once.
    limits.seconds = 120;
    return testsupport::runTool(TOBRIN_EXE, dir.path(), options, limits);
}

std::string symmetricFile(const std::string& sizeLine, const std::string& entries = "1 1 1\n") {
    return "%%MatrixMarket matrix coordinate real symmetric\n" + sizeLine + "\n" + entries;
}

struct DeclaredCase {
    const char* name;
    const char* sizeLine;
    std::vector<std::string> options;
    const char* out;  // after the line that announces the file
    const char* err;
    const char* entries = "1 1 1\n";
};

void PrintTo(const DeclaredCase& c, std::ostream* os) {
    *os << c.name;
}

const char kOutOfMemory[] = "Out of memory while processing net.mtx. Aborting.\n";
// Members whose meta-similarity alone is far beyond the limit.
const std::vector<std::string> kHugeEnsemble = {"-m", "2147483647", "--kmin", "1", "--kmax", "1"};

const DeclaredCase kDeclared[] = {
    // Building the matrix alone would fit the limit; the default run does not.
    {"HundredMillionRows", "100000000 100000000 1", {}, "", kOutOfMemory},
    {"BillionRows", "1000000000 1000000000 1", {}, "", kOutOfMemory},
    {"TwoBillionRows", "2000000000 2000000000 1", {}, "", kOutOfMemory},
    // The largest row count the matrices can hold, and one more.
    {"LargestRowCount", "2147483646 2147483646 1", {}, "", kOutOfMemory},
    {"LargestInt",
     "2147483647 2147483647 1",
     {},
     "Not a valid matrix market file: 'net.mtx'\n",
     "Failed to load file net.mtx. Aborting.\n"},
    // Matrices whose run ends right after loading need no room for the
    // ensemble: they get the message they got before.
    {"NotSquare", "3 4 1", kHugeEnsemble, "", "Matrix in file net.mtx is not symmetric. Aborting.\n"},
    {"NoRows", "0 0 0", kHugeEnsemble, "", "Matrix in file net.mtx is empty. Aborting.\n"},
    // The matrix's row offsets would fit, and a matrix that is not square
    // needs nothing after loading, but building it from the triples takes
    // four times as much: refused at the size line, before the malformed
    // entry is read.
    {"BuildTooLargeThenWordInEntry", "200000000 3 1", {}, "", kOutOfMemory, "1 x 1\n"},
    {"BuildTooLargeThenShortEntry", "200000000 3 1", {}, "", kOutOfMemory, "1 1\n"},
};

class DeclaredSize : public testing::TestWithParam<DeclaredCase> {};

// A net.ids of one line lies beside the matrix: a run that got as far as the
// identifiers would say that it reads them.
TEST_P(DeclaredSize, IsRefusedAtOnce) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#endif
    const DeclaredCase& c = GetParam();
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    testsupport::writeFile(dir.file("net.mtx"), symmetricFile(c.sizeLine, c.entries));
    testsupport::writeFile(dir.file("net.ids"), "a\n");
    RunResult r = runOnNet(dir, c.options);
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, std::string("Processing file net.mtx...\n") + c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(testsupport::listDirectory(dir.path()), (std::vector<std::string>{"net.ids", "net.mtx"}));
}

INSTANTIATE_TEST_SUITE_P(Files, DeclaredSize, testing::ValuesIn(kDeclared),
                         [](const testing::TestParamInfo<DeclaredCase>& info) { return info.param.name; });

// A million rows and a thousand members fit the limit with every member at
// --kmin = 1, one factor built for all the members with that k; at --kmax,
// or with a factor kept for each member (8 GB), they would not. The run
// reaches the identifiers, whose file is 999,999 lines short.
TEST(DeclaredSizeWithinReach, GoesOnWhenEveryMemberAtKminFits) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#endif
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    testsupport::writeFile(dir.file("net.mtx"), symmetricFile("1000000 1000000 1"));
    testsupport::writeFile(dir.file("net.ids"), "a\n");
    RunResult r = runOnNet(dir, {"-m", "1000", "--kmin", "1", "--kmax", "2147483647"});
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "Processing file net.mtx...\n"
              "Loaded 1000000X1000000 symmetric matrix nonzeros=1 range=[0.00,1.00]\n"
              "Reading object identifiers from net.ids...");
    EXPECT_EQ(r.err, "Invalid number of lines in id file net.ids (1!=1000000). Aborting.\n");
}

}  // namespace
