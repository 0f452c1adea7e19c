// The checks of option values before any file is read, and the step that
// makes a loaded matrix non-negative.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "app/pipeline.h"
#include "app/tobrinargs.h"
#include "matrix/matrix.h"

namespace {

// These three fields are written straight into the parsed-options structure after
// cmdline_parser_init. The test then expects the exact result and standard error text.
struct OptionCase {
    const char* name;
    int members;
    int kMin;
    int kMax;
    int result;
    const char* err;
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

// The rules are members >= 0, kmin >= 1 and kmax >= kmin, checked in that order with only the
// first failure printed. only_first_violation breaks all three rules yet reports just --members.
// negative_kmin fails on kmin although its kmax -2 is not below -4.
const OptionCase kOptions[] = {
    {"defaults", 100, 5, 10, 0, ""},
    {"smallest_accepted", 0, 1, 1, 0, ""},
    {"kmin_equals_kmax", 3, 7, 7, 0, ""},
    {"negative_members", -1, 5, 10, 1,
     "Invalid value for --members: -1 (must be at least 0). Aborting.\n"},
    {"zero_kmin", 100, 0, 10, 1, "Invalid value for --kmin: 0 (must be at least 1). Aborting.\n"},
    {"negative_kmin", 100, -4, -2, 1,
     "Invalid value for --kmin: -4 (must be at least 1). Aborting.\n"},
    {"kmax_below_kmin", 100, 5, 4, 1,
     "Invalid value for --kmax: 4 (must be at least the value of --kmin, 5). Aborting.\n"},
    {"only_first_violation", -2, 0, -1, 1,
     "Invalid value for --members: -2 (must be at least 0). Aborting.\n"},
};

class OptionValues : public testing::TestWithParam<OptionCase> {};

TEST_P(OptionValues, RefusedWithOneLine) {
    const OptionCase& c = GetParam();
    // cmdline_parser_init sets the remaining fields to their defaults, so only the three
    // overridden values can trigger a refusal.
    tobrin_args_info info;
    cmdline_parser_init(&info);
    info.members_arg = c.members;
    info.kmin_arg = c.kMin;
    info.kmax_arg = c.kMax;
    testing::internal::CaptureStderr();
    int result = checkOptionValues(&info);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
    EXPECT_EQ(result, c.result);
}

INSTANTIATE_TEST_SUITE_P(Table, OptionValues, testing::ValuesIn(kOptions),
                         [](const testing::TestParamInfo<OptionCase>& info) {
                             return std::string(info.param.name);
                         });

// The mapping a case expects: none, (x+1)/2, or (x-min)/(max-min).
enum Rescale { NONE, ZERO_ONE, MIN_MAX };

struct NormalizeCase {
    const char* name;
    double values[4];  // a symmetric 2x2 matrix, column-major
    Rescale expected;
    const char* out;
};

void PrintTo(const NormalizeCase& c, std::ostream* os) { *os << c.name; }

const NormalizeCase kNormalize[] = {
    {"minimum_exactly_zero", {0.0, 0.5, 0.5, 3.0}, NONE, ""},
    {"all_positive", {0.2, 0.5, 0.5, 0.9}, NONE, ""},
    {"small_negative", {-0.5, 0.8, 0.8, 0.2}, ZERO_ONE,
     "Apply normalization to ensure matrix is non-negative...range=[0.25,0.90]\n"},
    {"maximum_exactly_one", {-0.5, 1.0, 1.0, 0.0}, ZERO_ONE,
     "Apply normalization to ensure matrix is non-negative...range=[0.25,1.00]\n"},
    {"maximum_above_one", {-2.0, 3.0, 3.0, 0.5}, MIN_MAX,
     "Apply normalization to ensure matrix is non-negative...range=[0.00,1.00]\n"},
    {"minimum_exactly_minus_one", {-1.0, 0.5, 0.5, 0.0}, ZERO_ONE,
     "Apply normalization to ensure matrix is non-negative...range=[0.00,0.75]\n"},
    // Below -1 the zero-one mapping would leave negative values.
    {"minimum_below_minus_one", {-2.0, 0.5, 0.5, 0.0}, MIN_MAX,
     "Apply normalization to ensure matrix is non-negative...range=[0.00,1.00]\n"},
    {"all_negative", {-3.0, -1.0, -1.0, -2.0}, MIN_MAX,
     "Apply normalization to ensure matrix is non-negative...range=[0.00,1.00]\n"},
};

class NonNegative : public testing::TestWithParam<NormalizeCase> {};

TEST_P(NonNegative, ChoosesTheRescaling) {
    const NormalizeCase& c = GetParam();
    DenseMatrix m(2, 2);
    for (int e = 0; e < 4; e++) {
        m.data[e] = c.values[e];
    }
    // min and max come from the unmodified matrix and are also reused below for the expected
    // min-max values.
    double min = matrixMin(&m);
    double max = matrixMax(&m);

    testing::internal::CaptureStdout();
    bool rescaled = makeNonNegative(&m, min, max);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
    EXPECT_EQ(rescaled, c.expected != NONE);

    // Expected values are recomputed from the original entries with the same expressions, which is
    // why exact equality is used rather than a tolerance.
    for (int e = 0; e < 4; e++) {
        double x = c.values[e];
        double want = x;
        if (c.expected == ZERO_ONE) {
            want = (x + 1.0) * 0.5;
        } else if (c.expected == MIN_MAX) {
            want = (x - min) / (max - min);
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
    // The first call left data[0] at -0.5, so the zero-one mapping gives (-0.5+1)*0.5 = 0.25.
    EXPECT_TRUE(makeNonNegative(&m, -1.5, NAN));
    // The captured text is discarded here only to end the capture.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(m.data[0], 0.25);
}

}  // namespace
