// Whole runs of the tool on small fixtures with one fixed number of basis
// vectors per member, so that nothing random is left: the soft-hierarchy
// file must match the stored one byte for byte. Also the runs in which an
// output file cannot be created or cannot be written.

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/tool_runner.h"
#include "tests/app/tree_test_support.h"

namespace {

using treetest::ScratchDir;

const std::string kData = std::string(TOBRIN_TEST_DATA) + "/app/";

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the tool with the arguments in dir; captures both streams.
RunResult runTool(const std::string& dir, const std::vector<std::string>& args) {
    RunResult r;
    std::string outPath = dir + "/.stdout";
    std::string errPath = dir + "/.stderr";
    pid_t pid = fork();
    if (pid == 0) {
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(127);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv;
        std::string exe = TOBRIN_EXE;
        argv.push_back(&exe[0]);
        std::vector<std::string> copies(args);
        for (std::string& a : copies) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    int wstatus = 0;
    if (pid > 0 && waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
    treetest::readWholeFile(outPath, &r.out);
    treetest::readWholeFile(errPath, &r.err);
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    return r;
}

struct TreeCase {
    const char* name;
    const char* input;           // fixture in the data directory
    std::vector<std::string> options;
    const char* treeName;        // output file, also the stored expected file
    const char* progress;        // standard output after the identifier step, times masked
};

// groups18: 18 objects in three groups of 7, 6 and 5, stored as the lower
// triangle of a symmetric file, with an identifier file. Four members of
// three vectors give 12 leaves, four copies of each group's vector.
// sparse14: 14 objects in three groups, a general file with most
// cross-group entries absent and no identifier file. Two members of four
// vectors with five leaves, so three merges happen before the leaf block;
// also the iteration cap and beta are passed through.
const TreeCase kTreeCases[] = {
    {"groups18", "groups18.mtx", {"-m", "4", "--kmin=3", "--kmax=3"}, "groups18.4.k3_3.tree",
     "Initializing base clustering algorithm (beta=0.50,maxIterations=150)...\n"
     "Generating 4 ensemble members [kMin=3,kMax=3].\n"
     "Total generation time=T sec\n"
     "Generating meta-clustering similarity matrix...\n"
     "Applying min-max clustering to 12 meta-clusters...\n"
     "Time(sec): find=T merge=T\n"
     "Wrote soft hierarchy to file groups18.4.k3_3.tree\n"},
    {"sparse14", "sparse14.mtx",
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
    ScratchDir dir;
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
    ASSERT_TRUE(treetest::readWholeFile(dir.file(c.treeName), &got));
    ASSERT_TRUE(treetest::readWholeFile(kData + c.treeName, &expected));
    EXPECT_EQ(got, expected);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, EndToEndTree, testing::ValuesIn(kTreeCases),
                         [](const testing::TestParamInfo<TreeCase>& info) { return info.param.name; });

// A directory in the way of the first input's output name: reported before
// any work, that input is skipped, the second input is processed as usual,
// and the run ends with status 1.
TEST(EndToEndOutputFailure, OutputThatCannotBeCreatedIsReportedAtOnce) {
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    std::string blocked = dir.file("groups18.4.k3_3.tree");
    ASSERT_EQ(mkdir(blocked.c_str(), 0700), 0);

    RunResult r = runTool(dir.path(), {"-m", "4", "--kmin=3", "--kmax=3", kData + "groups18.mtx",
                                       kData + "sparse14.mtx"});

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
    ASSERT_TRUE(treetest::readWholeFile(dir.file("sparse14.4.k3_3.tree"), &tree));
    EXPECT_EQ(tree.substr(0, 8), "objects\t");
    struct stat st;
    ASSERT_EQ(stat(blocked.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// Writing fails (a file size limit, as a full disk): reported, status 1, the
// tree of an earlier run stays as it was and nothing else is left behind.
TEST(EndToEndOutputFailure, FailedWriteKeepsTheEarlierTree) {
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string earlier = "objects\tan earlier tree\n";
    tool_runner::writeFile(dir.file("groups18.4.k3_3.tree"), earlier);

    tool_runner::RunResult r = tool_runner::runTool(
        TOBRIN_EXE, dir.path(), {"-m", "4", "--kmin=3", "--kmax=3", kData + "groups18.mtx"}, 0, 1024);

    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("Cannot write output file: 'groups18.4.k3_3.tree'\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Wrote soft hierarchy"), std::string::npos);
    EXPECT_EQ(tool_runner::readFile(dir.file("groups18.4.k3_3.tree")), earlier);
    EXPECT_EQ(tool_runner::listDirectory(dir.path()), std::vector<std::string>{"groups18.4.k3_3.tree"});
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
        ScratchDir dir;
        ASSERT_TRUE(dir.ok());
        tool_runner::writeFile(dir.file("net.mtx"), c.file);

        tool_runner::RunResult r = tool_runner::runTool(TOBRIN_EXE, dir.path(), {"net.mtx"});

        ASSERT_TRUE(r.exited) << "signal " << r.signal;
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "Processing file net.mtx...\n");
        EXPECT_EQ(r.err, "Matrix in file net.mtx holds a value that is not a number or infinite. Aborting.\n");
        EXPECT_EQ(tool_runner::listDirectory(dir.path()), std::vector<std::string>{"net.mtx"});
    }
}

// Standard output closed early (as with "tobrin net.mtx | head -1"): the
// run goes on and writes its tree.
TEST(EndToEndOutput, ClosedStandardOutputDoesNotStopTheRun) {
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(fds[1], 1);
        int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, 2);
        if (chdir(dir.path().c_str()) != 0) _exit(127);
        std::string exe = TOBRIN_EXE;
        std::vector<std::string> args = {"tobrin", "-m", "4", "--kmin=3", "--kmax=3", kData + "groups18.mtx"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    close(fds[1]);
    int wstatus = 0;
    ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
    ASSERT_TRUE(WIFEXITED(wstatus)) << "ended by signal " << WTERMSIG(wstatus);
    EXPECT_EQ(WEXITSTATUS(wstatus), 0);
    std::string tree, expected;
    ASSERT_TRUE(treetest::readWholeFile(dir.file("groups18.4.k3_3.tree"), &tree));
    ASSERT_TRUE(treetest::readWholeFile(kData + "groups18.4.k3_3.tree", &expected));
    EXPECT_EQ(tree, expected);
}

// A planted network of n objects in `groups` groups, symmetric, lower
// triangle, weights with six significant digits.
std::string plantedNetworkFile(int n, int groups) {
    std::string entries;
    int count = 0;
    unsigned state = 12345;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 8) / 16777216.0;
    };
    char line[64];
    for (int i = 1; i <= n; i++) {
        snprintf(line, sizeof line, "%d %d 1\n", i, i);
        entries += line;
        count++;
        for (int j = 1; j < i; j++) {
            bool same = i % groups == j % groups;
            if (next() < (same ? 16.0 * groups / n : 1.0 / n)) {
                snprintf(line, sizeof line, "%d %d %.6g\n", i, j, (same ? 0.5 : 0.05) + 0.5 * next());
                entries += line;
                count++;
            }
        }
    }
    return "%%MatrixMarket matrix coordinate real symmetric\n" + std::to_string(n) + " " + std::to_string(n) +
           " " + std::to_string(count) + "\n" + entries;
}

// Interrupted while it computes (the unfinished output exists): the tool
// ends by the signal, removes its unfinished file and leaves the tree of an
// earlier run as it was.
TEST(EndToEndOutput, InterruptedRunLeavesTheEarlierTree) {
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    tool_runner::writeFile(dir.file("big.mtx"), plantedNetworkFile(3000, 12));
    const std::string earlier = "objects\tan earlier tree\n";
    tool_runner::writeFile(dir.file("big.100.k5_10.tree"), earlier);

    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, 1);
        dup2(devNull, 2);
        if (chdir(dir.path().c_str()) != 0) _exit(127);
        std::string exe = TOBRIN_EXE;
        std::vector<std::string> args = {"tobrin", "big.mtx"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    // Waits for the unfinished output to appear, then interrupts.
    bool seen = false;
    for (int tries = 0; tries < 20000 && !seen; tries++) {
        for (const std::string& name : tool_runner::listDirectory(dir.path())) {
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) seen = true;
        }
        if (!seen) usleep(500);
    }
    kill(pid, SIGTERM);
    int wstatus = 0;
    ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
    if (!seen || WIFEXITED(wstatus)) GTEST_SKIP() << "the run ended before it could be interrupted";
    ASSERT_TRUE(WIFSIGNALED(wstatus));
    EXPECT_EQ(WTERMSIG(wstatus), SIGTERM);
    EXPECT_EQ(tool_runner::readFile(dir.file("big.100.k5_10.tree")), earlier);
    EXPECT_EQ(tool_runner::listDirectory(dir.path()), (std::vector<std::string>{"big.100.k5_10.tree", "big.mtx"}));
}

// Runs the tool in dir under an address-space limit (none when 0), on CPU 0
// alone when oneCore is set, ended by SIGALRM if it has not finished in a
// minute.
tool_runner::RunResult runLimited(const std::string& dir, const std::vector<std::string>& args, rlim_t limit,
                                  bool oneCore) {
    tool_runner::TempDir capture;
    tool_runner::RunResult r;
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        tool_runner::redirectOutput(capture.file("out"), capture.file("err"));
        if (chdir(dir.c_str()) != 0) _exit(127);
        if (oneCore) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(0, &set);
            sched_setaffinity(0, sizeof set, &set);
        }
        if (limit != 0) {
            struct rlimit l = {limit, limit};
            setrlimit(RLIMIT_AS, &l);
        }
        alarm(60);
        std::string exe = TOBRIN_EXE;
        std::vector<std::string> all = {"tobrin"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    return tool_runner::collect(pid, capture.file("out"), capture.file("err"));
}

// Under any limit of the address space the run ends, on one core and on
// all: with its tree, or with the out-of-memory line, status 1 and no file
// left behind.
TEST(EndToEndMemory, EveryLimitEndsTheRunCleanly) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than these limits";
#endif
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    tool_runner::writeFile(dir.file("net.mtx"), plantedNetworkFile(600, 6));
    const rlim_t mb = 1 << 20;
    bool sawFailure = false, sawSuccess = false;
    for (rlim_t limit : {60 * mb, 70 * mb, 90 * mb, 120 * mb, 200 * mb, 400 * mb}) {
        for (bool oneCore : {true, false}) {
            SCOPED_TRACE(std::to_string(limit / mb) + " MB" + (oneCore ? ", one core" : ", all cores"));
            tool_runner::RunResult r = runLimited(dir.path(), {"net.mtx"}, limit, oneCore);
            ASSERT_TRUE(r.exited) << "ended by signal " << r.signal;
            if (r.status == 0) {
                sawSuccess = true;
                std::string tree = tool_runner::readFile(dir.file("net.100.k5_10.tree"));
                EXPECT_EQ(tree.substr(0, 8), "objects\t");
                unlink(dir.file("net.100.k5_10.tree").c_str());
            } else {
                sawFailure = true;
                EXPECT_EQ(r.status, 1);
                EXPECT_EQ(r.err, "Out of memory while processing net.mtx. Aborting.\n");
            }
            EXPECT_EQ(tool_runner::listDirectory(dir.path()), std::vector<std::string>{"net.mtx"});
        }
    }
    EXPECT_TRUE(sawFailure);
    EXPECT_TRUE(sawSuccess);
}

// Work that cannot fit, sized by the options, is refused before it starts,
// at once.
TEST(EndToEndMemory, ImpossibleEnsembleIsRefusedAtOnce) {
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    tool_runner::writeFile(dir.file("net.mtx"),
                           "%%MatrixMarket matrix coordinate real symmetric\n3 3 4\n1 1 1.0\n1 2 0.5\n2 2 1.0\n3 3 1.0\n");
    tool_runner::RunResult r = runLimited(
        dir.path(), {"-m", "1", "--kmin", "300000000", "--kmax", "300000000", "net.mtx"}, 0, false);
    ASSERT_TRUE(r.exited) << "ended by signal " << r.signal;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Out of memory while processing net.mtx. Aborting.\n");
    EXPECT_EQ(r.out,
              "Processing file net.mtx...\n"
              "Loaded 3X3 symmetric matrix nonzeros=5 range=[0.00,1.00]\n"
              "Initializing base clustering algorithm (beta=0.50,maxIterations=150)...\n");
    EXPECT_EQ(tool_runner::listDirectory(dir.path()), std::vector<std::string>{"net.mtx"});
}

}  // namespace
