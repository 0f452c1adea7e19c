// formatFixed3 against the C library's "%.3f", byte for byte: named edge
// cases around every rounding boundary of the integer path and its limits,
// then seeded sweeps over bit patterns of all exponents, the range of
// memberships and values next to rounding ties.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "app/fixed3.h"

namespace {

std::string hexBits(double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    char text[32];
    std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(bits));
    return text;
}

double fromBits(uint64_t bits) {
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// Empty when formatFixed3 writes what snprintf writes, returns its length,
// ends it with a NUL and leaves the rest of its buffer alone; otherwise a
// description of the difference.
std::string mismatch(double x) {
    char expected[kFixed3BufferSize + 16];
    int expectedLength = std::snprintf(expected, sizeof expected, "%.3f", x);

    const char kUntouched = '#';
    char got[kFixed3BufferSize + 16];
    std::memset(got, kUntouched, sizeof got);
    int length = formatFixed3(x, got);

    std::string where = " for " + hexBits(x) + " (" + expected + ")";
    if (length != expectedLength) {
        return "length " + std::to_string(length) + " != " + std::to_string(expectedLength) + where;
    }
    if (std::memcmp(got, expected, expectedLength + 1) != 0) {
        return "text \"" + std::string(got, std::strlen(got)) + "\"" + where;
    }
    for (size_t k = kFixed3BufferSize; k < sizeof got; k++) {
        if (got[k] != kUntouched) return "wrote past the buffer" + where;
    }
    return "";
}

struct EdgeCase {
    const char* name;
    double x;
};

const double kInf = std::numeric_limits<double>::infinity();
const double kTwo53 = 9007199254740992.0;

const EdgeCase kEdgeCases[] = {
    {"zero", 0.0},
    {"negative_zero", -0.0},
    {"one", 1.0},
    {"minus_one", -1.0},
    // Exact ties: 1/16 = 0.0625 goes down to the even 0.062, 3/16 up to 0.188.
    {"tie_down_to_even", 0.0625},
    {"tie_up_to_even", 0.1875},
    {"negative_tie", -0.0625},
    {"tie_with_integer_part", 5.3125},
    {"below_tie", std::nextafter(0.0625, 0.0)},
    {"above_tie", std::nextafter(0.0625, 1.0)},
    {"below_odd_tie", std::nextafter(0.1875, 0.0)},
    {"above_odd_tie", std::nextafter(0.1875, 1.0)},
    // Not ties in binary: 0.0375 lies below 0.0375 exactly, 0.0005 above.
    {"decimal_half_below", 0.0375},
    {"decimal_half_above", 0.0005},
    {"just_below_half_thousandth", std::nextafter(0.0005, 0.0)},
    {"rounds_to_zero", 2.5e-4},
    {"negative_rounds_to_zero", -2.5e-4},
    {"negative_rounds_to_zero_tiny", -1e-300},
    {"carry_into_units", 0.9995},
    {"carry_below", std::nextafter(0.9995, 0.0)},
    {"just_below_carry_into_tens", 9.9995},
    {"carry_into_tens", std::nextafter(9.9995, 100.0)},
    {"carry_into_thousands", 999.9995},
    {"carry_above", std::nextafter(999.9995, 1e4)},
    {"negative_carry", -0.9995},
    {"all_nines", 999.999},
    {"largest_below_one", std::nextafter(1.0, 0.0)},
    {"smallest_above_one", std::nextafter(1.0, 2.0)},
    {"large_with_fraction", 123456789.0625},
    {"two_to_52_plus_half", 4503599627370496.5},
    {"two_to_53_minus_one", kTwo53 - 1.0},
    {"negative_two_to_53_minus_one", -(kTwo53 - 1.0)},
    {"two_to_53", kTwo53},
    {"two_to_53_plus_two", kTwo53 + 2.0},
    {"two_to_64", 18446744073709551616.0},
    {"e300", 1e300},
    {"largest", std::numeric_limits<double>::max()},
    {"negative_largest", -std::numeric_limits<double>::max()},
    {"smallest_normal", std::numeric_limits<double>::min()},
    {"largest_denormal", std::nextafter(std::numeric_limits<double>::min(), 0.0)},
    {"smallest_denormal", std::numeric_limits<double>::denorm_min()},
    {"negative_denormal", -std::numeric_limits<double>::denorm_min()},
    // The last exponents where a shifted value can still reach half a thousandth.
    {"two_to_minus_11", std::ldexp(1.0, -11)},
    {"two_to_minus_63", std::ldexp(1.0, -63)},
    {"infinity", kInf},
    {"negative_infinity", -kInf},
    {"nan", std::numeric_limits<double>::quiet_NaN()},
    {"negative_nan", -std::numeric_limits<double>::quiet_NaN()},
    {"signalling_nan", std::numeric_limits<double>::signaling_NaN()},
};

class Fixed3Edge : public testing::TestWithParam<EdgeCase> {};

TEST_P(Fixed3Edge, MatchesSnprintf) {
    EXPECT_EQ(mismatch(GetParam().x), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, Fixed3Edge, testing::ValuesIn(kEdgeCases),
                         [](const testing::TestParamInfo<EdgeCase>& info) { return info.param.name; });

// The longest text fits the documented size exactly.
TEST(Fixed3Size, LongestTextFillsMaxChars) {
    char out[kFixed3BufferSize];
    EXPECT_EQ(formatFixed3(-std::numeric_limits<double>::max(), out), kFixed3MaxChars);
}

// Checks every value the generator yields; stops after a few failures.
template <typename Next>
void sweep(int count, Next next) {
    int failures = 0;
    for (int k = 0; k < count; k++) {
        std::string m = mismatch(next());
        if (m.empty()) continue;
        ADD_FAILURE() << m;
        if (++failures == 10) return;
    }
}

// Random sign and fraction with the biased exponent spread evenly over the
// denormals, every exponent of the integer path and a few beyond it.
TEST(Fixed3Sweep, RandomBitsOverIntegerPathExponents) {
    std::mt19937_64 rng(20240611);
    std::uniform_int_distribution<uint64_t> exponent(0, 1023 + 56);
    sweep(1000000, [&] {
        uint64_t bits = rng();
        bits = (bits & ~(uint64_t{0x7ff} << 52)) | (exponent(rng) << 52);
        return fromBits(bits);
    });
}

TEST(Fixed3Sweep, RandomBitsOverAllExponents) {
    std::mt19937_64 rng(7);
    sweep(30000, [&] { return fromBits(rng()); });
}

// The common case: memberships and shares in [0, 2).
TEST(Fixed3Sweep, UniformInZeroToTwo) {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> value(0.0, 2.0);
    sweep(1500000, [&] { return value(rng); });
}

// The double nearest to a decimal half-thousandth and its two neighbours,
// plus exact binary ties (odd sixteenths) on a random integer part and their
// neighbours: the remainder then lies at or right next to the halfway point.
TEST(Fixed3Sweep, NextToRoundingTies) {
    std::mt19937_64 rng(13);
    std::uniform_int_distribution<int64_t> thousandths(0, 99999999);
    std::uniform_int_distribution<int64_t> integerPart(0, (int64_t{1} << 49) - 1);
    std::uniform_int_distribution<int> sixteenth(0, 7);
    int step = 0;
    double base = 0.0;
    sweep(600000, [&] {
        if (step % 3 == 0) {
            if (step % 6 == 0) {
                base = (static_cast<double>(thousandths(rng)) + 0.5) / 1000.0;
            } else {
                base = static_cast<double>(integerPart(rng)) + (2 * sixteenth(rng) + 1) / 16.0;
            }
            if (rng() & 1) base = -base;
        }
        double x = step % 3 == 0 ? base : std::nextafter(base, step % 3 == 1 ? -kInf : kInf);
        step++;
        return x;
    });
}

}  // namespace
