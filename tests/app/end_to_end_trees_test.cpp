// Whole runs of the tool on small fixtures with one fixed number of basis
// vectors per member, so that nothing random is left: the soft-hierarchy
// file must match the stored one byte for byte. Also the runs in which an
// output file cannot be created or cannot be written, and the runs under a
// limit of the address space or in a memory control group.

#include <fcntl.h>
#include <sys/resource.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench/network.h"
#include "tests/app/tree_test_support.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/memory_group.h"

namespace {

using testsupport::RunResult;
using testsupport::TempDir;

const std::string kData = std::string(TOBRIN_TEST_DATA) + "/app/";

// Runs the built tool with the arguments in dir; captures both streams.
RunResult runTool(const std::string& dir, const std::vector<std::string>& args,
                  const testsupport::ToolLimits& limits = testsupport::ToolLimits()) {
    return testsupport::runTool(TOBRIN_EXE, dir, args, limits);
}

struct TreeCase {
    const char* name;
    const char* input;  // fixture in the data directory
    std::vector<std::string> options;
    const char* treeName;  // output file, also the stored expected file
    const char* progress;  // standard output after the identifier step, times masked
};

// groups18: 18 objects in three groups of 7, 6 and 5, stored as the lower
// triangle of a symmetric file, with an identifier file. Four members of
// three vectors give 12 leaves, four copies of each group's vector.
// sparse14: 14 objects in three groups, a general file with most
// cross-group entries absent and no identifier file. Two members of four
// vectors with five leaves, so three merges happen before the leaf block;
// also the iteration cap and beta are passed through.
const TreeCase kTreeCases[] = {
    {"groups18",
     "groups18.mtx",
     {"-m", "4", "--kmin=3", "--kmax=3"},
     "groups18.4.k3_3.tree",
     "Initializing base clustering algorithm (beta=0.50,maxIterations=150)...\n"
     "Generating 4 ensemble members [kMin=3,kMax=3].\n"
     "Total generation time=T sec\n"
     "Generating meta-clustering similarity matrix...\n"
     "Applying min-max clustering to 12 meta-clusters...\n"
     "Time(sec): find=T merge=T\n"
     "Wrote soft hierarchy to file groups18.4.k3_3.tree\n"},
    {"sparse14",
     "sparse14.mtx",
     {"--kmin=4", "--kmax=4", "--maxleaves=5", "--iters=60", "--beta=0.4", "-m", "2"},
     "sparse14.2.k4_4.tree",
     "Initializing base clustering algorithm (beta=0.40,maxIterations=60)...\n"
     "Generating 2 ensemble members [kMin=4,kMax=4].\n"
     "Total generation time=T sec\n"
     "Generating meta-clustering similarity matrix...\n"
     "Applying min-max clustering to 8 meta-clusters...\n"
     "Time(sec): find=T merge=T\n"
     "Wrote soft hierarchy to file sparse14.2.k4_4.tree\n"},
};

class EndToEndTree : public testing::TestWithParam<TreeCase> {};

TEST_P(EndToEndTree, WritesStoredTree) {
    const TreeCase& c = GetParam();
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    std::vector<std::string> args(c.options);
    args.push_back(kData + c.input);

    RunResult r = runTool(dir.path(), args);

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    std::string progress = treetest::maskTimes(r.out);
    std::string tailText = c.progress;
    ASSERT_GE(progress.size(), tailText.size()) << progress;
    EXPECT_EQ(progress.substr(progress.size() - tailText.size()), tailText);

    std::string got;
    std::string expected;
    ASSERT_TRUE(testsupport::readWholeFile(dir.file(c.treeName), &got));
    ASSERT_TRUE(testsupport::readWholeFile(kData + c.treeName, &expected));
    EXPECT_EQ(got, expected);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, EndToEndTree, testing::ValuesIn(kTreeCases),
                         [](const testing::TestParamInfo<TreeCase>& info) { return info.param.name; });

// A directory in the way of the first input's output name: reported before
// any work, that input is skipped, the second input is processed as usual,
// and the run ends with status 1.
TEST(EndToEndOutputFailure, OutputThatCannotBeCreatedIsReportedAtOnce) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    std::string blocked = dir.file("groups18.4.k3_3.tree");
    ASSERT_EQ(mkdir(blocked.c_str(), 0700), 0);

    RunResult r =
        runTool(dir.path(), {"-m", "4", "--kmin=3", "--kmax=3", kData + "groups18.mtx", kData + "sparse14.mtx"});

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    std::string::size_type failure = r.out.find("Cannot open output file: 'groups18.4.k3_3.tree'\n");
    std::string::size_type second = r.out.find("Processing file " + kData + "sparse14.mtx...\n");
    ASSERT_NE(failure, std::string::npos) << r.out;
    ASSERT_NE(second, std::string::npos) << r.out;
    EXPECT_LT(failure, second);
    EXPECT_EQ(r.out.substr(0, failure).find("Initializing"), std::string::npos) << "reported after the work";
    EXPECT_NE(r.out.find("Wrote soft hierarchy to file sparse14.4.k3_3.tree\n"), std::string::npos);
    std::string tree;
    ASSERT_TRUE(testsupport::readWholeFile(dir.file("sparse14.4.k3_3.tree"), &tree));
    EXPECT_EQ(tree.substr(0, 8), "objects\t");
    struct stat st;
    ASSERT_EQ(stat(blocked.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// Writing fails (a file size limit, as a full disk): reported, status 1, the
// tree of an earlier run stays as it was and nothing else is left behind.
TEST(EndToEndOutputFailure, FailedWriteKeepsTheEarlierTree) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string earlier = "objects\tan earlier tree\n";
    testsupport::writeFile(dir.file("groups18.4.k3_3.tree"), earlier);

    testsupport::ToolLimits limits;
    limits.fileSize = 1024;
    RunResult r = runTool(dir.path(), {"-m", "4", "--kmin=3", "--kmax=3", kData + "groups18.mtx"}, limits);

    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("Cannot write output file: 'groups18.4.k3_3.tree'\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Wrote soft hierarchy"), std::string::npos);
    EXPECT_EQ(testsupport::readWholeFile(dir.file("groups18.4.k3_3.tree")), earlier);
    EXPECT_EQ(testsupport::listDirectory(dir.path()), std::vector<std::string>{"groups18.4.k3_3.tree"});
}

struct NonFiniteCase {
    const char* name;
    const char* file;
};

// A value that is not a number or infinite, in either kind of file and
// wherever it stands, is refused before anything is computed.
TEST(EndToEndInputRefused, ValuesThatAreNotFinite) {
    const NonFiniteCase cases[] = {
        {"nan_symmetric", "%%MatrixMarket matrix coordinate real symmetric\n3 3 3\n1 1 1\n2 1 nan\n3 3 1\n"},
        {"inf_diagonal", "%%MatrixMarket matrix coordinate real symmetric\n2 2 2\n1 1 inf\n2 2 1\n"},
        {"minus_inf_general",
         "%%MatrixMarket matrix coordinate real general\n2 2 4\n1 1 1\n1 2 -inf\n2 1 -inf\n2 2 1\n"},
        {"nan_general_both_triangles",
         "%%MatrixMarket matrix coordinate real general\n2 2 3\n1 2 NaN\n2 1 NaN\n2 2 0.5\n"},
        {"overflowing_value", "%%MatrixMarket matrix coordinate real symmetric\n2 2 2\n1 1 1e999\n2 2 1\n"},
    };
    for (const NonFiniteCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_TRUE(dir.ok());
        testsupport::writeFile(dir.file("net.mtx"), c.file);

        RunResult r = runTool(dir.path(), {"net.mtx"});

        ASSERT_TRUE(r.exited) << "signal " << r.signal;
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "Processing file net.mtx...\n");
        EXPECT_EQ(r.err, "Matrix in file net.mtx holds a value that is not a number or infinite. Aborting.\n");
        EXPECT_EQ(testsupport::listDirectory(dir.path()), std::vector<std::string>{"net.mtx"});
    }
}

// Standard output closed early (as with "tobrin net.mtx | head -1"): the
// run goes on and writes its tree.
TEST(EndToEndOutput, ClosedStandardOutputDoesNotStopTheRun) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    int devNull = open("/dev/null", O_WRONLY);
    ASSERT_GE(devNull, 0);
    pid_t pid = testsupport::startInChild(
        [&] {
            return testsupport::execTool(TOBRIN_EXE, dir.path(),
                                         {"-m", "4", "--kmin=3", "--kmax=3", kData + "groups18.mtx"});
        },
        fds[1], devNull, 0);
    close(devNull);
    ASSERT_GE(pid, 0);
    close(fds[1]);
    int wstatus = 0;
    ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
    ASSERT_TRUE(WIFEXITED(wstatus)) << "ended by signal " << WTERMSIG(wstatus);
    EXPECT_EQ(WEXITSTATUS(wstatus), 0);
    std::string tree, expected;
    ASSERT_TRUE(testsupport::readWholeFile(dir.file("groups18.4.k3_3.tree"), &tree));
    ASSERT_TRUE(testsupport::readWholeFile(kData + "groups18.4.k3_3.tree", &expected));
    EXPECT_EQ(tree, expected);
}

struct ClosedStreamCase {
    const char* name;
    int closed;                       // the standard descriptor closed
    std::vector<const char*> inputs;  // fixtures in the data directory
};

void PrintTo(const ClosedStreamCase& c, std::ostream* os) {
    *os << c.name;
}

const ClosedStreamCase kClosedStreams[] = {
    {"StdinOneInput", STDIN_FILENO, {"groups18.mtx"}},
    {"StdoutOneInput", STDOUT_FILENO, {"groups18.mtx"}},
    {"StderrOneInput", STDERR_FILENO, {"groups18.mtx"}},
    {"StdinTwoInputs", STDIN_FILENO, {"groups18.mtx", "sparse14.mtx"}},
    {"StdoutTwoInputs", STDOUT_FILENO, {"groups18.mtx", "sparse14.mtx"}},
    {"StderrTwoInputs", STDERR_FILENO, {"groups18.mtx", "sparse14.mtx"}},
};

class EndToEndClosedStream : public testing::TestWithParam<ClosedStreamCase> {};

// A standard descriptor closed by the caller (tobrin ... >&-) is as good as
// /dev/null: no file the tool opens takes its place, so the trees are those
// of a run with every stream open, byte for byte, and so is the status. The
// streams left open carry what they carry then. With kmin == kmax nothing
// of the run depends on the clock.
TEST_P(EndToEndClosedStream, TreesAsWithEveryStreamOpen) {
    const ClosedStreamCase& c = GetParam();
    std::vector<std::string> args = {"-m", "4", "--kmin=3", "--kmax=3"};
    std::vector<std::string> trees;
    for (const char* input : c.inputs) {
        args.push_back(kData + input);
        trees.push_back(std::string(input, std::strlen(input) - 4) + ".4.k3_3.tree");
    }
    TempDir open;
    TempDir closed;
    ASSERT_TRUE(open.ok());
    ASSERT_TRUE(closed.ok());
    testsupport::ToolLimits limits;
    limits.closedStream = c.closed;

    RunResult expected = runTool(open.path(), args);
    RunResult r = runTool(closed.path(), args, limits);

    ASSERT_TRUE(expected.exited) << "signal " << expected.signal;
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    EXPECT_EQ(expected.status, 0);
    EXPECT_EQ(r.status, expected.status);
    if (c.closed != STDOUT_FILENO) {
        EXPECT_EQ(treetest::maskTimes(r.out), treetest::maskTimes(expected.out));
    }
    if (c.closed != STDERR_FILENO) {
        EXPECT_EQ(r.err, expected.err);
    }
    EXPECT_EQ(testsupport::listDirectory(closed.path()), testsupport::listDirectory(open.path()));
    for (const std::string& tree : trees) {
        SCOPED_TRACE(tree);
        std::string want;
        ASSERT_TRUE(testsupport::readWholeFile(open.file(tree), &want));
        EXPECT_EQ(testsupport::readWholeFile(closed.file(tree)), want);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, EndToEndClosedStream, testing::ValuesIn(kClosedStreams),
                         [](const testing::TestParamInfo<ClosedStreamCase>& info) { return info.param.name; });

struct NoDeviceCase {
    const char* name;
    int closed;         // the standard descriptor closed
    const char* error;  // standard error expected
};

void PrintTo(const NoDeviceCase& c, std::ostream* os) {
    *os << c.name;
}

const char kNoDevice[] = "Cannot open /dev/null in place of a closed standard stream. Aborting.\n";

const NoDeviceCase kNoDeviceCases[] = {
    {"Stdin", STDIN_FILENO, kNoDevice},
    {"Stdout", STDOUT_FILENO, kNoDevice},
    // Nowhere to say it: the status alone tells.
    {"Stderr", STDERR_FILENO, ""},
};

class EndToEndClosedStreamNoDevice : public testing::TestWithParam<NoDeviceCase> {};

// A standard descriptor closed by the caller where /dev/null cannot be
// opened in its place (a library loaded first refuses it): the run stops
// before it reads anything, with status 1 and the message on standard
// error, and writes no tree for the input it was given.
TEST_P(EndToEndClosedStreamNoDevice, StopsBeforeReading) {
    const NoDeviceCase& c = GetParam();
    ASSERT_TRUE(testsupport::pathExists(TOBRIN_REFUSE_NULL_DEVICE)) << TOBRIN_REFUSE_NULL_DEVICE;
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    testsupport::ToolLimits limits;
    limits.closedStream = c.closed;
    limits.preload = TOBRIN_REFUSE_NULL_DEVICE;

    RunResult r = runTool(dir.path(), {"-m", "4", "--kmin=3", "--kmax=3", kData + "groups18.mtx"}, limits);

    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.error);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(testsupport::listDirectory(dir.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Table, EndToEndClosedStreamNoDevice, testing::ValuesIn(kNoDeviceCases),
                         [](const testing::TestParamInfo<NoDeviceCase>& info) { return info.param.name; });

// Writes a planted network of n objects in `groups` groups to path as a
// symmetric file: a pair in one group is joined with probability 16 groups / n,
// any other pair with probability 1 / n. False when writing failed.
bool writePlantedNetwork(const std::string& path, int n, int groups) {
    NetworkParams p;
    p.n = n;
    p.groups = groups;
    p.pIn = 16.0 * groups / n;
    p.pOut = 1.0 / n;
    p.seed = 12345;
    FILE* out = fopen(path.c_str(), "w");
    if (out == nullptr) return false;
    bool written = writeMatrixMarket(out, generateNetwork(p), p, false);
    return fclose(out) == 0 && written;
}

// A run ended by a signal while it computes: once its progress output shows
// that the members are being built, and that many milliseconds later.
struct InterruptCase {
    const char* name;
    int sig;
    unsigned delayMs;
};

void PrintTo(const InterruptCase& c, std::ostream* os) {
    *os << c.name;
}

const InterruptCase kInterrupts[] = {
    {"TERM_FirstMember", SIGTERM, 0},
    {"KILL_FirstMember", SIGKILL, 0},
    {"KILL_TenthOfASecondIntoTheMembers", SIGKILL, 100},
    {"KILL_HalfASecondIntoTheMembers", SIGKILL, 500},
};

// Whether the progress output shows the members being built: the first
// mark after "members [...]".
bool membersStarted(const std::string& printed) {
    const std::string::size_type start = printed.find("ensemble members [");
    if (start == std::string::npos) return false;
    const std::string::size_type end = printed.find(']', start);
    return end != std::string::npos && end + 1 < printed.size() && printed[end + 1] == '.';
}

class EndToEndInterrupted : public testing::TestWithParam<InterruptCase> {};

// Interrupted while it computes (its output file created): the tool ends by
// the signal and leaves the tree of an earlier run as it was, and no other
// file. A signal that can be caught removes the unfinished file; SIGKILL,
// which cannot, finds a file that has no name yet. On one processor, so
// that the members take seconds: long after the last delay.
TEST_P(EndToEndInterrupted, LeavesOnlyTheEarlierTree) {
    const InterruptCase& c = GetParam();
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    TempDir capture;
    ASSERT_TRUE(capture.ok());
    ASSERT_TRUE(writePlantedNetwork(dir.file("big.mtx"), 3000, 12));
    const std::string earlier = "objects\tan earlier tree\n";
    testsupport::writeFile(dir.file("big.100.k5_10.tree"), earlier);

    const std::string printed = capture.file("stdout");
    int out = open(printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(out, 0);
    testsupport::ToolLimits limits;
    limits.cores = 1;
    pid_t pid = testsupport::startInChild(
        [&] { return testsupport::execTool(TOBRIN_EXE, dir.path(), {"big.mtx"}, limits); }, out, out, 0);
    close(out);
    ASSERT_GE(pid, 0);
    // Waits for the first mark (the progress output is flushed at each
    // mark), then for the delay, and sends the signal.
    bool seen = false;
    for (int tries = 0; tries < 20000 && !seen; tries++) {
        seen = membersStarted(testsupport::readWholeFile(printed));
        if (!seen) usleep(500);
    }
    if (seen) usleep(c.delayMs * 1000);
    kill(pid, c.sig);
    int wstatus = 0;
    ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
    if (WIFEXITED(wstatus)) GTEST_SKIP() << "the run ended before it could be interrupted";
    if (!seen) GTEST_SKIP() << "the members did not start within ten seconds";
    ASSERT_TRUE(WIFSIGNALED(wstatus));
    EXPECT_EQ(WTERMSIG(wstatus), c.sig);
    EXPECT_EQ(testsupport::readWholeFile(dir.file("big.100.k5_10.tree")), earlier);
    EXPECT_EQ(testsupport::listDirectory(dir.path()), (std::vector<std::string>{"big.100.k5_10.tree", "big.mtx"}));
}

INSTANTIATE_TEST_SUITE_P(Table, EndToEndInterrupted, testing::ValuesIn(kInterrupts),
                         [](const testing::TestParamInfo<InterruptCase>& info) { return info.param.name; });

// Runs the tool in dir under an address-space limit (none when 0), on the
// first `cores` processors (all when 0), ended by SIGALRM if it has not
// finished in a minute; under a frozen clock when one is given.
RunResult runLimited(const std::string& dir, const std::vector<std::string>& args, rlim_t limit, int cores,
                     const char* frozenClock = nullptr) {
    testsupport::ToolLimits limits;
    limits.addressSpace = limit;
    limits.cores = cores;
    limits.seconds = 60;
    limits.frozenClock = frozenClock;
    return runTool(dir, args, limits);
}

// Whether the hard limit of the address space lets the tool run under a
// limit of `bytes`.
bool hardLimitAllows(rlim_t bytes) {
    struct rlimit limit;
    return getrlimit(RLIMIT_AS, &limit) == 0 && (limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= bytes);
}

// The smallest limit of the address space, in steps of 2 MB, under which
// the tool starts at all (its libraries loaded, --version answered), or 0
// when even 200 MB is too little.
rlim_t smallestLimitToStart(const std::string& dir, const char* frozenClock) {
    const rlim_t mb = 1 << 20;
    for (rlim_t limit = 16 * mb; limit <= 200 * mb; limit += 2 * mb) {
        RunResult r = runLimited(dir, {"--version"}, limit, 1, frozenClock);
        if (r.exited && r.status == 0) return limit;
    }
    return 0;
}

// Under any limit of the address space the run ends, on one core and on
// all: with its tree, or with the out-of-memory line, status 1 and no file
// left behind. A limit under which the run completes on one core lets it
// complete on all cores too, and so does every larger limit: threads that
// do not fit are not started. Fewer threads never change the tree: every
// tree written is the unlimited run's, byte for byte. Every run sees one
// frozen clock second, so that all draw the same numbers of basis vectors
// and members of several k are built at once where threads fit. The limits
// start where the tool can just start (too little for the run) and rise in
// steps smaller than what a thread's own malloc arena would reserve (64 MB).
TEST(EndToEndMemory, EveryLimitEndsTheRunCleanly) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than these limits";
#endif
    const rlim_t mb = 1 << 20;
    if (!hardLimitAllows(200 * mb + 340 * mb)) GTEST_SKIP() << "the hard limit of the address space is too low";
    ASSERT_TRUE(testsupport::canFreezeClock()) << "libfaketime is missing: run scripts/setup";
    const char* clock = "2026-01-01 00:00:00";
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    ASSERT_TRUE(writePlantedNetwork(dir.file("net.mtx"), 600, 6));
    const std::vector<std::string> args = {"net.mtx"};
    const std::string tree = dir.file("net.100.k5_10.tree");
    RunResult unlimited = runLimited(dir.path(), args, 0, 0, clock);
    ASSERT_TRUE(unlimited.exited) << "ended by signal " << unlimited.signal;
    ASSERT_EQ(unlimited.status, 0) << unlimited.err;
    const std::string expected = testsupport::readWholeFile(tree);
    ASSERT_EQ(expected.substr(0, 8), "objects\t");
    unlink(tree.c_str());

    const rlim_t start = smallestLimitToStart(dir.path(), clock);
    ASSERT_NE(start, 0u);
    bool sawFailure = false, sawSuccess = false;
    bool fitsOneCore = false;  // at this limit or a smaller one
    for (rlim_t above : {0 * mb, 10 * mb, 20 * mb, 40 * mb, 80 * mb, 160 * mb, 340 * mb}) {
        const rlim_t limit = start + above;
        for (int cores : {1, 0}) {
            SCOPED_TRACE(std::to_string(limit / mb) + " MB" + (cores == 1 ? ", one core" : ", all cores"));
            RunResult r = runLimited(dir.path(), args, limit, cores, clock);
            ASSERT_TRUE(r.exited) << "ended by signal " << r.signal;
            if (fitsOneCore) {
                EXPECT_EQ(r.status, 0) << r.err;
            }
            if (cores == 1 && r.status == 0) fitsOneCore = true;
            if (r.status == 0) {
                sawSuccess = true;
                EXPECT_TRUE(testsupport::readWholeFile(tree) == expected)
                    << "the tree differs from the unlimited run's";
                unlink(tree.c_str());
            } else {
                sawFailure = true;
                EXPECT_EQ(r.status, 1);
                EXPECT_EQ(r.err, "Out of memory while processing net.mtx. Aborting.\n");
            }
            EXPECT_EQ(testsupport::listDirectory(dir.path()), std::vector<std::string>{"net.mtx"});
        }
    }
    EXPECT_TRUE(sawFailure);
    EXPECT_TRUE(sawSuccess);
}

// The threads of one file's run leave no address space behind that the next
// file needs: the helpers allocate from the one malloc arena, where each
// would otherwise reserve an arena of its own (64 MB, kept to the end of the
// process) on its first allocation. The second file declares 700,000 rows;
// its limit is the least under which it alone gets as far as its identifier
// file (one line, which then ends the run), plus 32 MB. After a planted
// network built on two processors, so that a helper builds members, the
// second file still gets as far.
TEST(EndToEndMemory, ThreadsOfOneFileLeaveRoomForTheNext) {
#if defined(TOBRIN_TEST_SANITIZER_SHADOW)
    GTEST_SKIP() << "the sanitizer reserves more address space than these limits";
#endif
    const rlim_t mb = 1 << 20;
    if (!hardLimitAllows(1024 * mb)) GTEST_SKIP() << "the hard limit of the address space is too low";
    if (testsupport::processorsAllowed() < 2) GTEST_SKIP() << "one processor: no helper thread";
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    ASSERT_TRUE(writePlantedNetwork(dir.file("net.mtx"), 600, 6));
    testsupport::writeFile(dir.file("big.mtx"),
                           "%%MatrixMarket matrix coordinate real symmetric\n700000 700000 1\n1 1 1\n");
    testsupport::writeFile(dir.file("big.ids"), "a\n");
    const std::vector<std::string> options = {"-m", "10", "--kmin", "5", "--kmax", "10"};
    const std::string idsRefused = "Invalid number of lines in id file big.ids (1!=700000). Aborting.\n";
    auto run = [&](const std::vector<std::string>& inputs, rlim_t limit) {
        std::vector<std::string> args = options;
        args.insert(args.end(), inputs.begin(), inputs.end());
        return runLimited(dir.path(), args, limit, 2);
    };
    auto reachesIdentifiers = [&](const RunResult& r) { return r.exited && r.status == 1 && r.err == idsRefused; };

    // The least limit, to 1 MB, between one too small to start and 1 GB.
    rlim_t tooSmall = 16 * mb, enough = 1024 * mb;
    ASSERT_TRUE(reachesIdentifiers(run({"big.mtx"}, enough)));
    while (enough - tooSmall > mb) {
        const rlim_t middle = tooSmall + (enough - tooSmall) / 2;
        (reachesIdentifiers(run({"big.mtx"}, middle)) ? enough : tooSmall) = middle;
    }
    SCOPED_TRACE("the second file alone needs " + std::to_string(enough / mb) + " MB");
    RunResult both = run({"net.mtx", "big.mtx"}, enough + 32 * mb);
    ASSERT_TRUE(both.exited) << "ended by signal " << both.signal;
    EXPECT_EQ(both.status, 1);
    EXPECT_EQ(both.err, idsRefused);
    EXPECT_TRUE(testsupport::pathExists(dir.file("net.10.k5_10.tree")));
}

// In a memory control group the run never meets the kernel's out-of-memory
// killer. Under a limit in which one member fits but not all the processors'
// members at once (30 MB: the run holds about 18 MB resident on one
// processor, 34 MB on eight), the run finishes with fewer members at once
// and writes the unlimited run's tree, byte for byte; under one in which not
// even one member fits (10 MB), it is refused with the out-of-memory line
// and status 1 and leaves no file. Every run sees one frozen clock second, so
// that all draw the same numbers of basis vectors.
TEST(EndToEndMemory, ControlGroupLimitEndsTheRunCleanly) {
#if defined(TOBRIN_TEST_SANITIZER_SHADOW)
    GTEST_SKIP() << "the sanitizer's shadow memory is charged to the group as well";
#endif
    ASSERT_TRUE(testsupport::canFreezeClock()) << "libfaketime is missing: run scripts/setup";
    const double mb = 1e6;
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    ASSERT_TRUE(writePlantedNetwork(dir.file("net.mtx"), 20000, 10));
    const std::vector<std::string> args = {"-m", "8", "--iters", "5", "net.mtx"};
    const std::string tree = dir.file("net.8.k5_10.tree");
    testsupport::ToolLimits limits;
    limits.seconds = 120;
    limits.frozenClock = "2026-01-01 00:00:00";
    RunResult unlimited = runTool(dir.path(), args, limits);
    ASSERT_TRUE(unlimited.exited) << "ended by signal " << unlimited.signal;
    ASSERT_EQ(unlimited.status, 0) << unlimited.err;
    const std::string expected = testsupport::readWholeFile(tree);
    ASSERT_EQ(expected.substr(0, 8), "objects\t");
    unlink(tree.c_str());

    for (double limit : {30 * mb, 10 * mb}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(limit / mb)) + " MB");
        testsupport::TestMemoryGroup group(limit);
        if (!group.ok()) GTEST_SKIP() << group.whyNot();
        limits.memoryGroup = group.path().c_str();
        RunResult r = runTool(dir.path(), args, limits);
        ASSERT_TRUE(r.exited) << "ended by signal " << r.signal;
        if (limit == 30 * mb) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(testsupport::readWholeFile(tree) == expected) << "the tree differs from the unlimited run's";
            unlink(tree.c_str());
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "Out of memory while processing net.mtx. Aborting.\n");
        }
        EXPECT_EQ(testsupport::listDirectory(dir.path()), std::vector<std::string>{"net.mtx"});
    }
}

}  // namespace
