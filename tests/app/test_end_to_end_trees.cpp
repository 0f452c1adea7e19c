// Whole runs of the tool on small fixtures with one fixed number of basis
// vectors per member, so that nothing random is left: the soft-hierarchy
// file must match the stored one byte for byte. Also the runs in which an
// output file cannot be created or cannot be written.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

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

// The first input's output name is blocked in the current directory: a
// directory of that name cannot be opened for writing, and a link to a
// full device cannot be written. Either way the failure is reported, that
// tree is skipped and the second input is processed as usual; the exit
// status stays 0.
TEST(EndToEndOutputFailure, ReportedAndRunGoesOn) {
    struct Case {
        const char* name;
        bool viaFullDevice;
        const char* message;
    };
    const Case cases[] = {
        {"directory_in_the_way", false, "Cannot open output file: 'groups18.4.k3_3.tree'\n"},
        {"full_device", true, "Cannot write output file: 'groups18.4.k3_3.tree'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        struct stat st;
        if (c.viaFullDevice && stat("/dev/full", &st) != 0) continue;
        ScratchDir dir;
        ASSERT_TRUE(dir.ok());
        std::string blocked = dir.file("groups18.4.k3_3.tree");
        if (c.viaFullDevice) {
            ASSERT_EQ(symlink("/dev/full", blocked.c_str()), 0);
        } else {
            ASSERT_EQ(mkdir(blocked.c_str(), 0700), 0);
        }

        RunResult r = runTool(dir.path(), {"-m", "4", "--kmin=3", "--kmax=3", kData + "groups18.mtx",
                                           kData + "sparse14.mtx"});

        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        std::string::size_type failure = r.out.find(c.message);
        std::string::size_type second = r.out.find("Processing file " + kData + "sparse14.mtx...\n");
        ASSERT_NE(failure, std::string::npos) << r.out;
        ASSERT_NE(second, std::string::npos) << r.out;
        EXPECT_LT(failure, second);
        EXPECT_EQ(r.out.find("Wrote soft hierarchy to file groups18.4.k3_3.tree"), std::string::npos);
        EXPECT_NE(r.out.find("Wrote soft hierarchy to file sparse14.4.k3_3.tree\n"), std::string::npos);

        std::string tree;
        ASSERT_TRUE(treetest::readWholeFile(dir.file("sparse14.4.k3_3.tree"), &tree));
        EXPECT_EQ(tree.substr(0, 8), "objects\t");
        if (c.viaFullDevice) {
            EXPECT_NE(lstat(blocked.c_str(), &st), 0) << "the blocked output should be removed";
        } else {
            EXPECT_EQ(stat(blocked.c_str(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode));
        }
    }
}

}  // namespace
