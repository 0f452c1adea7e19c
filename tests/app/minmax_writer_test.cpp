// The soft-hierarchy writer: file layout, leaf count and node numbering for
// every kind of maxLeaves, flushing while the agglomeration runs, and the
// failures to open or to write the output file.

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/tobrin.h"
#include "matrix/matrix.h"
#include "tests/app/tree_test_support.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"

namespace {

using testsupport::TempDir;

struct Pair {
    int i;
    int j;
    double w;
};

// The similarity matrix, identifiers and basis vectors of one writer run,
// in the plain arrays that the writer borrows.
class WriterInput {
public:
    WriterInput(int items, const std::vector<Pair>& pairs, const std::vector<std::string>& idTexts,
                const std::vector<std::vector<double>>& vectorValues)
        : W(items), idStore(idTexts), vectorStore(vectorValues) {
        for (int i = 0; i < items; i++) W.set(i, i, 1.0);
        for (const Pair& p : pairs) W.set(p.i, p.j, p.w);
        for (std::string& s : idStore) ids.push_back(&s[0]);
        for (std::vector<double>& v : vectorStore) vectors.push_back(v.data());
        // Keep the arrays non-null even when there is nothing in them.
        ids.push_back(nullptr);
        vectors.push_back(nullptr);
    }

    int numObjects() const { return static_cast<int>(idStore.size()); }

    PairwiseMatrix W;
    std::vector<char*> ids;
    std::vector<double*> vectors;

private:
    std::vector<std::string> idStore;
    std::vector<std::vector<double>> vectorStore;
};

// Runs one writer over the input; returns what it printed on standard output.
// The output file is created first, as the pipeline does; when that fails
// the writer reports it.
std::string runWriter(WriterInput& in, const std::string& fileName, int maxLeaves) {
    OutputFile output(fileName.c_str());
    output.create();
    testing::internal::CaptureStdout();
    MinMaxWriter* writer = new MinMaxWriter(in.ids.data(), in.numObjects(), in.vectors.data(), &output, maxLeaves);
    writer->findClusters(&in.W, 1);
    delete writer;
    return testing::internal::GetCapturedStdout();
}

// Three items: (0,1) merge first, then (0,2).
WriterInput workedExample() {
    return WriterInput(3, {{0, 1, 0.9}, {0, 2, 0.1}, {1, 2, 0.2}}, {"p", "q"}, {{0.2, 0.8}, {0.4, 0.6}, {1.0, 0.0}});
}

// The worked example's three items with other basis vectors, and another
// similarity between items 0 and 2.
WriterInput workedExampleWith(const std::vector<std::vector<double>>& vectors, double w02 = 0.1) {
    return WriterInput(3, {{0, 1, 0.9}, {0, 2, w02}, {1, 2, 0.2}}, {"p", "q"}, vectors);
}

// Four items that merge as (0,1), (2,3), then (0,2); the identifiers carry
// quote characters that must come out unchanged.
WriterInput fourItems() {
    return WriterInput(4, {{0, 1, 0.9}, {2, 3, 0.8}, {0, 2, 0.3}, {0, 3, 0.2}, {1, 2, 0.1}, {1, 3, 0.45}},
                       {"n'1", "n\"2"}, {{0.1, 0.9}, {0.3, 0.7}, {0.8, 0.2}, {0.6, 0.4}});
}

// Thirty items with distinct similarities, three objects.
WriterInput thirtyItems() {
    const int items = 30;
    std::vector<Pair> pairs;
    for (int i = 0; i < items; i++) {
        for (int j = i + 1; j < items; j++) {
            double x = std::fmod((i * 31 + j * 17 + i * j) * 0.6180339887, 1.0);
            pairs.push_back({i, j, 0.05 + 0.9 * x});
        }
    }
    std::vector<std::vector<double>> vectors;
    for (int i = 0; i < items; i++) vectors.push_back({0.01 * i, 1.0 - 0.01 * i, 0.5});
    return WriterInput(items, pairs, {"a", "b", "c"}, vectors);
}

struct LayoutCase {
    const char* name;
    WriterInput (*input)();
    int maxLeaves;
    const char* expected;
};

const char kFourHeader[] = "objects\tn'1,n\"2\n";

const LayoutCase kLayoutCases[] = {
    {"worked_example", workedExample, 100,
     "objects\tp,q\n"
     "leaf\tX3\t1.000\t0.333\t0.200,0.800\n"
     "leaf\tX4\t1.000\t0.333\t0.400,0.600\n"
     "leaf\tX5\t1.000\t0.333\t1.000,0.000\n"
     "merge\tX2\tX3\tX4\t0.950\t0.667\t0.300,0.700\n"
     "merge\tX1\tX2\tX5\t0.600\t1.000\t0.533,0.467\n"},
    // As many leaves as items: every item is a leaf, numbered 4..7.
    {"leaves_equal_items", fourItems, 4,
     "objects\tn'1,n\"2\n"
     "leaf\tX4\t1.000\t0.250\t0.100,0.900\n"
     "leaf\tX5\t1.000\t0.250\t0.300,0.700\n"
     "leaf\tX6\t1.000\t0.250\t0.800,0.200\n"
     "leaf\tX7\t1.000\t0.250\t0.600,0.400\n"
     "merge\tX3\tX4\tX5\t0.950\t0.500\t0.200,0.800\n"
     "merge\tX2\tX6\tX7\t0.900\t0.500\t0.700,0.300\n"
     "merge\tX1\tX3\tX2\t0.594\t1.000\t0.450,0.550\n"},
    {"leaves_above_items", fourItems, 100,
     "objects\tn'1,n\"2\n"
     "leaf\tX4\t1.000\t0.250\t0.100,0.900\n"
     "leaf\tX5\t1.000\t0.250\t0.300,0.700\n"
     "leaf\tX6\t1.000\t0.250\t0.800,0.200\n"
     "leaf\tX7\t1.000\t0.250\t0.600,0.400\n"
     "merge\tX3\tX4\tX5\t0.950\t0.500\t0.200,0.800\n"
     "merge\tX2\tX6\tX7\t0.900\t0.500\t0.700,0.300\n"
     "merge\tX1\tX3\tX2\t0.594\t1.000\t0.450,0.550\n"},
    // The first merge happens before the leaf block and leaves no trace; the
    // merged pair becomes one leaf, listed by its id 0.
    {"three_leaves_of_four", fourItems, 3,
     "objects\tn'1,n\"2\n"
     "leaf\tX3\t0.950\t0.500\t0.200,0.800\n"
     "leaf\tX4\t1.000\t0.250\t0.800,0.200\n"
     "leaf\tX5\t1.000\t0.250\t0.600,0.400\n"
     "merge\tX2\tX4\tX5\t0.900\t0.500\t0.700,0.300\n"
     "merge\tX1\tX3\tX2\t0.594\t1.000\t0.450,0.550\n"},
    {"two_leaves", fourItems, 2,
     "objects\tn'1,n\"2\n"
     "leaf\tX2\t0.950\t0.500\t0.200,0.800\n"
     "leaf\tX3\t0.900\t0.500\t0.700,0.300\n"
     "merge\tX1\tX2\tX3\t0.594\t1.000\t0.450,0.550\n"},
    {"one_leaf", fourItems, 1, kFourHeader},
    {"zero_leaves", fourItems, 0, kFourHeader},
    {"negative_leaves", fourItems, -3, kFourHeader},
    {"single_item",
     [] {
         return WriterInput(1, {}, {"u", "v"}, {{0.25, 0.75}});
     },
     100, "objects\tu,v\n"},
    {"no_items", [] { return WriterInput(0, {}, {"u"}, {}); }, 100, "objects\tu\n"},
    // Without objects every membership is empty.
    {"no_objects",
     [] {
         return WriterInput(2, {{0, 1, 0.7}}, {}, {{}, {}});
     },
     100,
     "objects\t\n"
     "leaf\tX2\t1.000\t0.500\t\n"
     "leaf\tX3\t1.000\t0.500\t\n"
     "merge\tX1\tX2\tX3\t0.850\t1.000\t\n"},
};

class WriterLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(WriterLayout, WritesFileAndReportsIt) {
    const LayoutCase& c = GetParam();
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    std::string path = dir.file("out.tree");
    WriterInput in = c.input();

    std::string printed = runWriter(in, path, c.maxLeaves);

    std::string written;
    ASSERT_TRUE(testsupport::readWholeFile(path, &written));
    EXPECT_EQ(written, c.expected);
    EXPECT_EQ(treetest::maskTimes(printed), "Time(sec): find=T merge=T\nWrote soft hierarchy to file " + path + "\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, WriterLayout, testing::ValuesIn(kLayoutCases),
                         [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

// A run with L leaves has L leaf lines numbered L..2L-1 in a row, then L-1
// merge lines creating L-1 down to 1, each naming two nodes that exist and
// are not yet merged.
TEST(WriterNodes, EveryNodeNumberUsedOnceOverLongRun) {
    const int leafCounts[] = {30, 29, 26, 25, 7, 2};
    for (int L : leafCounts) {
        SCOPED_TRACE(L);
        TempDir dir;
        ASSERT_TRUE(dir.ok());
        std::string path = dir.file("long.tree");
        WriterInput in = thirtyItems();
        runWriter(in, path, L);

        std::string written;
        ASSERT_TRUE(testsupport::readWholeFile(path, &written));
        std::vector<std::string> lines = treetest::splitLines(written);
        ASSERT_EQ(lines.size(), static_cast<size_t>(2 * L));
        EXPECT_EQ(lines[0], "objects\ta,b,c");

        std::vector<int> state(2 * L, 0);  // 0 unknown, 1 open, 2 merged
        double shareSum = 0.0;
        for (int r = 0; r < L; r++) {
            std::vector<std::string> f = treetest::splitOn(lines[1 + r], '\t');
            ASSERT_EQ(f.size(), 5u);
            EXPECT_EQ(f[0], "leaf");
            EXPECT_EQ(f[1], "X" + std::to_string(L + r));
            state[L + r] = 1;
            shareSum += std::stod(f[3]);
            EXPECT_EQ(treetest::splitOn(f[4], ',').size(), 3u);
        }
        EXPECT_NEAR(shareSum, 1.0, 0.002 * L);
        for (int r = 0; r < L - 1; r++) {
            std::vector<std::string> f = treetest::splitOn(lines[1 + L + r], '\t');
            ASSERT_EQ(f.size(), 7u);
            EXPECT_EQ(f[0], "merge");
            int node = L - 1 - r;
            EXPECT_EQ(f[1], "X" + std::to_string(node));
            for (int side = 2; side <= 3; side++) {
                int child = std::stoi(f[side].substr(1));
                ASSERT_GT(child, node);
                ASSERT_LT(child, 2 * L);
                EXPECT_EQ(state[child], 1) << "child X" << child;
                state[child] = 2;
            }
            state[node] = 1;
        }
        std::vector<std::string> root = treetest::splitOn(lines.back(), '\t');
        EXPECT_EQ(root[5], "1.000");
    }
}

// The file's content reaches the disk (the file, named or not yet) at every
// merge line that leaves a multiple of 25 clusters, while the agglomeration
// still runs; the final name appears only at the end.
class FlushProbe : public MinMaxWriter {
public:
    FlushProbe(WriterInput& in, OutputFile* output)
        : MinMaxWriter(in.ids.data(), in.numObjects(), in.vectors.data(), output, 100), output_(output) {}

    std::vector<std::string> onDiskAfterMerge;
    bool finalNameSeenEarly = false;

protected:
    void merge(Matrix* W, int a, int b, double score) override {
        MinMaxWriter::merge(W, a, b, score);
        std::string now;
        // Through /proc: the file may have no name yet.
        testsupport::readWholeFile("/proc/self/fd/" + std::to_string(fileno(output_->stream())), &now);
        onDiskAfterMerge.push_back(now);
        struct stat st;
        if (stat(output_->name(), &st) == 0) finalNameSeenEarly = true;
    }

private:
    OutputFile* output_;
};

TEST(WriterFlush, FileHoldsEveryLineWhenTwentyFiveClustersRemain) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    std::string path = dir.file("flush.tree");
    WriterInput in = thirtyItems();

    OutputFile output(path.c_str());
    ASSERT_TRUE(output.create());
    testing::internal::CaptureStdout();
    FlushProbe* probe = new FlushProbe(in, &output);
    probe->findClusters(&in.W, 1);
    testing::internal::GetCapturedStdout();
    std::vector<std::string> seen = probe->onDiskAfterMerge;
    EXPECT_FALSE(probe->finalNameSeenEarly);
    delete probe;

    ASSERT_EQ(seen.size(), 29u);
    // Five merges take 30 clusters to 25: header, 30 leaves, 5 merge lines.
    std::vector<std::string> lines = treetest::splitLines(seen[4]);
    ASSERT_EQ(lines.size(), 36u);
    EXPECT_EQ(seen[4].back(), '\n');
    EXPECT_EQ(lines.back().substr(0, 9), "merge\tX25");

    std::string final;
    ASSERT_TRUE(testsupport::readWholeFile(path, &final));
    EXPECT_EQ(final.substr(0, seen[4].size()), seen[4]);
}

TEST(WriterOpenFailure, ReportsAndSkipsClustering) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    std::string path = dir.file("missing-dir/out.tree");
    WriterInput in = workedExample();

    std::string printed = runWriter(in, path, 100);

    EXPECT_EQ(printed, "Cannot open output file: '" + path + "'\n");
    struct stat st;
    EXPECT_NE(stat(path.c_str(), &st), 0);
}

// Writing fails (a file size limit, as a full disk would): the failure is
// reported instead of the success line, no partial output is left, and an
// older file of the same name is kept. The small run fails only when the
// stream is closed, the long one already at its first flush. Run in a child
// process, which takes the limit.
TEST(WriterWriteFailure, FailedWriteKeepsTheOlderFileAndLeavesNothing) {
    struct Case {
        const char* name;
        WriterInput (*input)();
    };
    const Case cases[] = {{"worked_example", workedExample}, {"thirty_items", thirtyItems}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_TRUE(dir.ok());
        std::string path = dir.file("full.tree");
        testsupport::writeFile(path, "an older tree\n");
        testsupport::RunResult r = testsupport::runInChild([&]() -> int {
            // The limit holds for the run only; what the writer prints waits
            // in the stream's buffer until it is lifted.
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit saved;
            getrlimit(RLIMIT_FSIZE, &saved);
            struct rlimit limit = {64, saved.rlim_max};
            WriterInput in = c.input();
            OutputFile output(path.c_str());
            if (!output.create()) _exit(3);
            setrlimit(RLIMIT_FSIZE, &limit);
            MinMaxWriter* writer = new MinMaxWriter(in.ids.data(), in.numObjects(), in.vectors.data(), &output, 100);
            writer->findClusters(&in.W, 1);
            delete writer;
            setrlimit(RLIMIT_FSIZE, &saved);
            fflush(stdout);
            _exit(0);
        });
        ASSERT_TRUE(r.exited) << "signal " << r.signal;
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(treetest::maskTimes(r.out), "Time(sec): find=T merge=T\nCannot write output file: '" + path + "'\n");
        std::string kept;
        ASSERT_TRUE(testsupport::readWholeFile(path, &kept));
        EXPECT_EQ(kept, "an older tree\n");
        EXPECT_EQ(testsupport::listDirectory(dir.path()), std::vector<std::string>{"full.tree"});
    }
}

// A similarity, share or membership that is NaN or infinite: the tree is
// not put in place and nothing is reported, an older file of the same name
// is kept and nothing is left beside it. Only numbers that would be written
// count: a file of the header line alone is written.
TEST(WriterNonFinite, TreeNotWrittenAndOlderFileKept) {
    struct Case {
        const char* name;
        WriterInput (*input)();
        int maxLeaves;
        bool written;
    };
    const Case cases[] = {
        {"nan_in_a_basis_vector",
         [] {
             return workedExampleWith({{0.2, 0.8}, {0.4, NAN}, {1.0, 0.0}});
         },
         100, false},
        {"infinity_in_a_basis_vector",
         [] {
             return workedExampleWith({{0.2, 0.8}, {0.4, 0.6}, {INFINITY, 0.0}});
         },
         100, false},
        // Only the root's average similarity takes in the NaN: the last line.
        {"nan_similarity_reaching_the_root",
         [] {
             return workedExampleWith({{0.2, 0.8}, {0.4, 0.6}, {1.0, 0.0}}, NAN);
         },
         100, false},
        {"header_line_only",
         [] {
             return workedExampleWith({{0.2, 0.8}, {0.4, NAN}, {1.0, 0.0}});
         },
         1, true},
        {"all_finite", workedExample, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_TRUE(dir.ok());
        std::string path = dir.file("out.tree");
        testsupport::writeFile(path, "an older tree\n");
        WriterInput in = c.input();
        OutputFile output(path.c_str());
        ASSERT_TRUE(output.create());

        testing::internal::CaptureStdout();
        MinMaxWriter* writer =
            new MinMaxWriter(in.ids.data(), in.numObjects(), in.vectors.data(), &output, c.maxLeaves);
        writer->findClusters(&in.W, 1);
        bool finite = writer->valuesFinite();
        delete writer;
        std::string printed = testing::internal::GetCapturedStdout();

        EXPECT_EQ(finite, c.written);
        EXPECT_EQ(output.finished(), c.written);
        // Nothing beside the final name, before the output object goes.
        EXPECT_EQ(testsupport::listDirectory(dir.path()), std::vector<std::string>{"out.tree"});
        std::string kept = testsupport::readWholeFile(path);
        if (c.written) {
            EXPECT_EQ(treetest::maskTimes(printed),
                      "Time(sec): find=T merge=T\nWrote soft hierarchy to file " + path + "\n");
            EXPECT_NE(kept, "an older tree\n");
        } else {
            EXPECT_EQ(treetest::maskTimes(printed), "Time(sec): find=T merge=T\n");
            EXPECT_EQ(kept, "an older tree\n");
        }
    }
}

// The final name is taken by a directory made while the tree was written:
// reported as a write failure, and the temporary file goes. (A directory
// there from the start already fails OutputFile::create.)
TEST(WriterWriteFailure, FinalNameThatCannotBeReplaced) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    std::string path = dir.file("taken.tree");
    WriterInput in = workedExample();
    OutputFile output(path.c_str());
    ASSERT_TRUE(output.create());
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);

    testing::internal::CaptureStdout();
    MinMaxWriter* writer = new MinMaxWriter(in.ids.data(), in.numObjects(), in.vectors.data(), &output, 100);
    writer->findClusters(&in.W, 1);
    delete writer;
    std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_EQ(treetest::maskTimes(printed), "Time(sec): find=T merge=T\nCannot write output file: '" + path + "'\n");
    EXPECT_FALSE(output.finished());
    EXPECT_EQ(testsupport::listDirectory(dir.path()), std::vector<std::string>{"taken.tree"});
}

}  // namespace
