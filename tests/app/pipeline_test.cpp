// The checks of option values before any file is read (on records the parser
// fills), the step that makes a loaded matrix non-negative, and the refusal
// of a clustering whose tree would not be finite.

#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "app/pipeline.h"
#include "app/tobrinargs.h"
#include "tests/support/args.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "matrix/matrix.h"

namespace {

using testsupport::Args;

struct OptionCase {
    const char* name;
    std::vector<std::string> args;  // parsed into the record that is checked
    int result;
    const char* err;
};

void PrintTo(const OptionCase& c, std::ostream* os) {
    *os << c.name;
}

const OptionCase kOptions[] = {
    {"defaults", {}, 0, ""},
    {"smallest_accepted", {"-m", "0", "--kmin=1", "--kmax=1"}, 0, ""},
    {"kmin_equals_kmax", {"-m", "3", "--kmin=7", "--kmax=7"}, 0, ""},
    {"negative_members", {"-m", "-1"}, 1, "Invalid value for --members: -1 (must be at least 0). Aborting.\n"},
    {"zero_kmin", {"--kmin=0"}, 1, "Invalid value for --kmin: 0 (must be at least 1). Aborting.\n"},
    {"negative_kmin", {"--kmin=-4", "--kmax=-2"}, 1, "Invalid value for --kmin: -4 (must be at least 1). Aborting.\n"},
    {"kmax_below_kmin",
     {"--kmax=4"},
     1,
     "Invalid value for --kmax: 4 (must be at least the value of --kmin, 5). Aborting.\n"},
    {"only_first_violation",
     {"-m", "-2", "--kmin=0", "--kmax=-1"},
     1,
     "Invalid value for --members: -2 (must be at least 0). Aborting.\n"},

    // Integer texts at and beyond the ends of int.
    {"int_ends_accepted", {"--kmax=2147483647", "--iters=-2147483648", "--maxleaves=0x7fffffff"}, 0, ""},
    {"members_one_past_int",
     {"-m", "2147483648"},
     1,
     "Invalid value for --members: 2147483648 (must be a whole number from 0 to 2147483647). "
     "Aborting.\n"},
    // Its low 32 bits would be 3 members.
    {"members_wrapping_to_small",
     {"-m", "4294967299"},
     1,
     "Invalid value for --members: 4294967299 (must be a whole number from 0 to 2147483647). "
     "Aborting.\n"},
    {"members_beyond_long",
     {"-m", "99999999999999999999"},
     1,
     "Invalid value for --members: 99999999999999999999 (must be a whole number from 0 to "
     "2147483647). Aborting.\n"},
    {"kmin_below_int_hexadecimal",
     {"--kmin=-0x80000001"},
     1,
     "Invalid value for --kmin: -0x80000001 (must be a whole number from 1 to 2147483647). "
     "Aborting.\n"},
    {"kmax_beyond_int_names_kmin",
     {"--kmin=3", "--kmax=99999999999"},
     1,
     "Invalid value for --kmax: 99999999999 (must be a whole number from 3 to 2147483647). "
     "Aborting.\n"},
    {"iters_below_int",
     {"--iters=-2147483649"},
     1,
     "Invalid value for --iters: -2147483649 (must be a whole number from -2147483648 to "
     "2147483647). Aborting.\n"},
    {"maxleaves_beyond_int_octal",
     {"--maxleaves=040000000000"},
     1,
     "Invalid value for --maxleaves: 040000000000 (must be a whole number from -2147483648 to "
     "2147483647). Aborting.\n"},

    // --beta from 0 to 1 inclusive.
    {"beta_ends_accepted_zero", {"--beta=0"}, 0, ""},
    {"beta_ends_accepted_one", {"--beta=1.0"}, 0, ""},
    {"beta_negative_zero", {"--beta=-0"}, 0, ""},
    {"beta_below_zero", {"--beta=-0.01"}, 1, "Invalid value for --beta: -0.01 (must be from 0 to 1). Aborting.\n"},
    {"beta_above_one",
     {"--beta", "1.0000001"},
     1,
     "Invalid value for --beta: 1.0000001 (must be from 0 to 1). Aborting.\n"},
    {"beta_nan", {"--beta=nan"}, 1, "Invalid value for --beta: nan (must be from 0 to 1). Aborting.\n"},
    {"beta_infinite", {"--beta=-inf"}, 1, "Invalid value for --beta: -inf (must be from 0 to 1). Aborting.\n"},
    {"beta_overflowing", {"--beta=1e999"}, 1, "Invalid value for --beta: 1e999 (must be from 0 to 1). Aborting.\n"},

    // Option-table order, the range of an option before its other checks.
    {"members_range_before_kmin",
     {"--kmin=0", "-m", "-99999999999"},
     1,
     "Invalid value for --members: -99999999999 (must be a whole number from 0 to 2147483647). "
     "Aborting.\n"},
    {"kmin_check_before_kmax_range",
     {"--kmax=99999999999", "--kmin=0"},
     1,
     "Invalid value for --kmin: 0 (must be at least 1). Aborting.\n"},
    {"kmax_check_before_iters_range",
     {"--iters=99999999999", "--kmax=1"},
     1,
     "Invalid value for --kmax: 1 (must be at least the value of --kmin, 5). Aborting.\n"},
    {"iters_range_before_beta",
     {"--beta=2", "--iters=99999999999"},
     1,
     "Invalid value for --iters: 99999999999 (must be a whole number from -2147483648 to "
     "2147483647). Aborting.\n"},
    {"beta_before_maxleaves_range",
     {"--maxleaves=99999999999", "--beta=2"},
     1,
     "Invalid value for --beta: 2 (must be from 0 to 1). Aborting.\n"},
};

class OptionValues : public testing::TestWithParam<OptionCase> {};

TEST_P(OptionValues, RefusedWithOneLine) {
    const OptionCase& c = GetParam();
    Args a(c.args);
    tobrin_args_info info;
    ASSERT_EQ(cmdline_parser(a.argc(), a.argv(), &info), 0);
    testing::internal::CaptureStderr();
    int result = checkOptionValues(&info);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
    EXPECT_EQ(result, c.result);
    cmdline_parser_free(&info);
}

INSTANTIATE_TEST_SUITE_P(Table, OptionValues, testing::ValuesIn(kOptions),
                         [](const testing::TestParamInfo<OptionCase>& info) { return std::string(info.param.name); });

// A record filled by hand has no value texts: --beta is shown by its value.
TEST(OptionValuesWithoutTexts, BetaIsShownByItsValue) {
    tobrin_args_info info;
    cmdline_parser_init(&info);
    info.beta_arg = NAN;
    testing::internal::CaptureStderr();
    EXPECT_EQ(checkOptionValues(&info), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Invalid value for --beta: nan (must be from 0 to 1). Aborting.\n");
}

enum Rescale { NONE, ZERO_ONE, MIN_MAX };

struct NormalizeCase {
    const char* name;
    double values[4];  // a symmetric 2x2 matrix, column-major
    Rescale expected;
    const char* out;
};

void PrintTo(const NormalizeCase& c, std::ostream* os) {
    *os << c.name;
}

const NormalizeCase kNormalize[] = {
    {"minimum_exactly_zero", {0.0, 0.5, 0.5, 3.0}, NONE, ""},
    {"all_positive", {0.2, 0.5, 0.5, 0.9}, NONE, ""},
    {"small_negative",
     {-0.5, 0.8, 0.8, 0.2},
     ZERO_ONE,
     "Apply normalization to ensure matrix is non-negative...range=[0.25,0.90]\n"},
    {"maximum_exactly_one",
     {-0.5, 1.0, 1.0, 0.0},
     ZERO_ONE,
     "Apply normalization to ensure matrix is non-negative...range=[0.25,1.00]\n"},
    {"maximum_above_one",
     {-2.0, 3.0, 3.0, 0.5},
     MIN_MAX,
     "Apply normalization to ensure matrix is non-negative...range=[0.00,1.00]\n"},
    {"minimum_exactly_minus_one",
     {-1.0, 0.5, 0.5, 0.0},
     ZERO_ONE,
     "Apply normalization to ensure matrix is non-negative...range=[0.00,0.75]\n"},
    // Below -1 the zero-one mapping would leave negative values.
    {"minimum_below_minus_one",
     {-2.0, 0.5, 0.5, 0.0},
     MIN_MAX,
     "Apply normalization to ensure matrix is non-negative...range=[0.00,1.00]\n"},
    {"all_negative",
     {-3.0, -1.0, -1.0, -2.0},
     MIN_MAX,
     "Apply normalization to ensure matrix is non-negative...range=[0.00,1.00]\n"},
    // No range to divide by: every value, the lowest, goes to 0.0.
    {"one_value_below_minus_one",
     {-5.0, -5.0, -5.0, -5.0},
     MIN_MAX,
     "Apply normalization to ensure matrix is non-negative...range=[0.00,0.00]\n"},
};

class NonNegative : public testing::TestWithParam<NormalizeCase> {};

TEST_P(NonNegative, ChoosesTheRescaling) {
    const NormalizeCase& c = GetParam();
    DenseMatrix m(2, 2);
    for (int e = 0; e < 4; e++) {
        m.data[e] = c.values[e];
    }
    double min = matrixMin(&m);
    double max = matrixMax(&m);

    testing::internal::CaptureStdout();
    bool rescaled = makeNonNegative(&m, min, max);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
    EXPECT_EQ(rescaled, c.expected != NONE);

    for (int e = 0; e < 4; e++) {
        double x = c.values[e];
        double want = x;
        if (c.expected == ZERO_ONE) {
            want = (x + 1.0) * 0.5;
        } else if (c.expected == MIN_MAX) {
            want = max == min ? 0.0 : (x - min) / (max - min);
        }
        EXPECT_EQ(m.data[e], want) << "element " << e;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, NonNegative, testing::ValuesIn(kNormalize),
                         [](const testing::TestParamInfo<NormalizeCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(NonNegativeBounds, NotANumber) {
    DenseMatrix m(1, 1);
    m.data[0] = -0.5;
    // A minimum that is not a number is not below zero: nothing happens.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(makeNonNegative(&m, NAN, 0.5));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(m.data[0], -0.5);
    // A maximum that is not a number takes the zero-one mapping, even with
    // a minimum below -1.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(makeNonNegative(&m, -1.5, NAN));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(m.data[0], 0.25);
}

// Stand-ins for the ensemble: both take over the matrix and write the
// start of a tree; one then finishes the file, the other reports values that
// are not finite and leaves it unfinished.
bool finiteEnsemble(Matrix* similarity, char**, int, int, int, int, double, OutputFile* output, int) {
    delete similarity;
    fputs("objects\tx1,x2\n", output->stream());
    output->finish();
    return true;
}

bool nonFiniteEnsemble(Matrix* similarity, char**, int, int, int, int, double, OutputFile* output, int) {
    delete similarity;
    fputs("objects\tx1,x2\nleaf\tX2\tnan", output->stream());
    return false;
}

// A clustering whose tree would hold NaN or an infinity ends the input's
// run as a refusal: the message with the input path, and an older tree of
// the same name kept with nothing left beside it. Run in a child process in
// its own directory, where the output goes.
TEST(NonFiniteTree, RefusedAndOlderTreeKept) {
    struct Case {
        const char* name;
        EnsembleRunner runner;
        FileResult result;
        const char* err;
        const char* tree;
    };
    const Case cases[] = {
        {"not_finite", nonFiniteEnsemble, FILE_ABORT,
         "Clustering of net.mtx gave values that are not finite. Aborting.\n", "an older tree\n"},
        {"finite", finiteEnsemble, FILE_DONE, "", "objects\tx1,x2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        ASSERT_TRUE(dir.ok());
        dir.write("net.mtx", "%%MatrixMarket matrix coordinate real symmetric\n2 2 3\n1 1 1\n2 1 0.5\n2 2 1\n");
        dir.write("net.2.k2_2.tree", "an older tree\n");
        testsupport::RunResult r = testsupport::runInChild([&]() -> int {
            if (chdir(dir.path().c_str()) != 0) return 100;
            Args a({"-m", "2", "--kmin", "2", "--kmax", "2"});
            tobrin_args_info info;
            if (cmdline_parser(a.argc(), a.argv(), &info) != 0) return 101;
            FileResult result = processFile("net.mtx", &info, c.runner);
            cmdline_parser_free(&info);
            return result;
        });
        ASSERT_TRUE(r.exited) << "signal " << r.signal;
        EXPECT_EQ(r.status, c.result);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(testsupport::readWholeFile(dir.file("net.2.k2_2.tree")), c.tree);
        EXPECT_EQ(testsupport::listDirectory(dir.path()), (std::vector<std::string>{"net.2.k2_2.tree", "net.mtx"}));
    }
}

}  // namespace
