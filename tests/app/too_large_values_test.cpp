// Matrices whose values are too large for the clustering's arithmetic: the
// bound at its edges, and the refusal through the built executable (after
// the loaded line, before any rescaling or work, leaving an earlier tree).

#include <unistd.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "app/pipeline.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"

namespace {

using testsupport::RunResult;
using testsupport::TempDir;

struct RangeCase {
    const char* name;
    double min;
    double max;
    bool fits;
};

void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << c.name;
}

const double kAboveBound = std::nextafter(1e70, INFINITY);

const RangeCase kRanges[] = {
    {"ordinary", 0.0, 1.0, true},
    {"largest_accepted", 0.0, 1e70, true},
    {"next_double_above", 0.0, kAboveBound, false},
    {"all_values_at_bound", 1e70, 1e70, true},
    {"all_values_above_bound", kAboveBound, kAboveBound, false},
    {"largest_double", 0.0, DBL_MAX, false},
    // -0.0 is not below zero: the matrix is not rescaled, so the bound holds.
    {"negative_zero_minimum", -0.0, kAboveBound, false},
    // A matrix with a negative value is rescaled into [0, 1]: its size does
    // not matter, only the range the rescaling divides by.
    {"rescaled_small", -0.5, 0.8, true},
    {"rescaled_far_above_bound", -1.0, 1e308, true},
    {"rescaled_range_largest_double", -DBL_MAX / 2, DBL_MAX / 2, true},
    {"rescaled_range_one_step_beyond", -DBL_MAX / 2, std::nextafter(DBL_MAX / 2, INFINITY), false},
    {"rescaled_range_overflows", -1e308, 1e308, false},
    {"rescaled_all_negative", -DBL_MAX, -1.0, true},
};

class ValueBound : public testing::TestWithParam<RangeCase> {};

TEST_P(ValueBound, FitsOrNot) {
    const RangeCase& c = GetParam();
    EXPECT_EQ(valuesFitClustering(c.min, c.max), c.fits);
}

INSTANTIATE_TEST_SUITE_P(Table, ValueBound, testing::ValuesIn(kRanges),
                         [](const testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

// The shortest decimal text that reads back as x.
std::string exactText(double x) {
    char text[40];
    snprintf(text, sizeof(text), "%.17g", x);
    return text;
}

const std::vector<std::string> kOptions = {"--members", "2", "--kmin", "2", "--kmax", "2", "--iters", "20"};
const char* const kTree = "net.2.k2_2.tree";

class TooLarge : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.ok()); }

    RunResult run(const std::string& matrix, std::vector<std::string> args = kOptions) {
        dir_.write("net.mtx", matrix);
        args.push_back("net.mtx");
        return testsupport::runTool(TOBRIN_EXE, dir_.path(), args);
    }

    TempDir dir_;
};

// The line that reports the loaded matrix.
std::string loadedLine(int n, int nonzeros, double min, double max) {
    char line[1024];
    snprintf(line, sizeof(line), "Loaded %dX%d symmetric matrix nonzeros=%d range=[%.2f,%.2f]\n", n, n, nonzeros, min,
             max);
    return line;
}

struct RefusalCase {
    const char* name;
    std::string matrix;
    std::string loaded;  // the loaded line, which ends standard output
};

TEST_F(TooLarge, RefusedAfterLoadingAndEarlierTreeKept) {
    const RefusalCase cases[] = {
        {"all_stored_values_1e155",
         "%%MatrixMarket matrix coordinate real symmetric\n3 3 4\n1 1 1e155\n2 1 1e155\n2 2 1e155\n3 3 1e155\n",
         loadedLine(3, 5, 0.0, 1e155)},
        // max - min of the rescaling overflows; no rescaled range is printed.
        {"rescaling_range_overflows",
         "%%MatrixMarket matrix coordinate real symmetric\n3 3 4\n1 1 1e308\n2 1 -1e308\n2 2 1\n3 3 1\n",
         loadedLine(3, 5, -1e308, 1e308)},
        {"next_double_above_bound",
         "%%MatrixMarket matrix coordinate real general\n2 2 2\n1 1 " + exactText(kAboveBound) + "\n2 2 1\n",
         loadedLine(2, 2, 0.0, kAboveBound)},
    };
    const std::string earlier = "objects\tan earlier tree\n";
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        dir_.write(kTree, earlier);

        RunResult r = run(c.matrix);

        ASSERT_TRUE(r.exited) << "signal " << r.signal;
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, std::string("Processing file net.mtx...\n") + c.loaded);
        EXPECT_EQ(r.err, "Matrix in file net.mtx holds values too large to cluster. Aborting.\n");
        EXPECT_EQ(testsupport::readWholeFile(dir_.file(kTree)), earlier);
        EXPECT_EQ(testsupport::listDirectory(dir_.path()), (std::vector<std::string>{kTree, "net.mtx"}));
    }
}

// Values at the bound run to a tree without a NaN or an infinity, also
// with the options under which the factors stay largest: beta = 1 with an
// odd number of iterations (the factor ends on its largest scale), a
// single iteration, and many. Each k is run on its own (--kmin equal to
// --kmax), so that what is covered does not hang on the draw of the k.
TEST_F(TooLarge, ValuesAtTheBoundGiveAFiniteTree) {
    const std::string matrix =
        "%%MatrixMarket matrix coordinate real symmetric\n3 3 5\n1 1 1e70\n2 1 8e69\n2 2 1e70\n3 1 1e68\n3 3 1e70\n";
    std::vector<std::vector<std::string>> optionSets = {
        kOptions,
        {"-m", "4", "--kmin", "3", "--kmax", "3", "--beta", "0.9", "--iters", "2001"},
    };
    // beta = 1 at k = 2 and 3, a single iteration at k = 1 to 3.
    for (int k = 1; k <= 3; ++k) {
        const std::string ks = std::to_string(k);
        if (k >= 2) {
            optionSets.push_back({"-m", "4", "--kmin", ks, "--kmax", ks, "--beta", "1", "--iters", "151"});
            optionSets.push_back({"-m", "4", "--kmin", ks, "--kmax", ks, "--beta", "1", "--iters", "150"});
        }
        optionSets.push_back({"-m", "4", "--kmin", ks, "--kmax", ks, "--iters", "1"});
    }
    for (const std::vector<std::string>& options : optionSets) {
        std::string joined;
        for (const std::string& o : options) joined += o + " ";
        SCOPED_TRACE(joined);

        RunResult r = run(matrix, options);

        ASSERT_TRUE(r.exited) << "signal " << r.signal;
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        std::string treeName;
        for (const std::string& name : testsupport::listDirectory(dir_.path())) {
            if (name != "net.mtx") treeName = name;
        }
        std::string tree = testsupport::readWholeFile(dir_.file(treeName));
        EXPECT_EQ(tree.substr(0, 8), "objects\t");
        EXPECT_NE(tree.find("\nmerge\tX1\t"), std::string::npos) << tree;
        EXPECT_EQ(tree.find("nan"), std::string::npos) << tree;
        EXPECT_EQ(tree.find("inf"), std::string::npos) << tree;
        unlink(dir_.file(treeName).c_str());
    }
}

// A matrix with a negative value is rescaled into [0, 1], so values far
// beyond the bound are clustered as long as their range is finite.
TEST_F(TooLarge, RescaledMatrixIsClusteredWhateverItsSize) {
    RunResult r = run("%%MatrixMarket matrix coordinate real symmetric\n3 3 4\n1 1 1e308\n2 1 -1\n2 2 5e307\n3 3 1\n");

    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("Apply normalization to ensure matrix is non-negative...range=[0.00,1.00]\n"),
              std::string::npos)
        << r.out;
    std::string tree = testsupport::readWholeFile(dir_.file(kTree));
    EXPECT_NE(tree.find("\nmerge\tX1\t"), std::string::npos) << tree;
    EXPECT_EQ(tree.find("nan"), std::string::npos) << tree;
}

}  // namespace
