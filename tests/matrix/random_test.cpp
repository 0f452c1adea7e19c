// The MT19937 generator with its 69069 seeding, and the uniform fills.

#include "matrix/randmt.h"
#include "matrix/util.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <vector>

namespace {

// Independent reference: the textbook MT19937 block recurrence over a state
// filled by x <- 69069 x mod 2^32 from the seed made odd.
class ReferenceMT {
public:
    // The seed is made odd before its low 32 bits are kept, so seeds that differ only in bit 0 or
    // above bit 31 give the same state. Each later word is the previous one times 69069, taken
    // modulo 2^32 by unsigned wraparound.
    explicit ReferenceMT(uint64_t seed) {
        uint32_t x = static_cast<uint32_t>(seed | 1u);
        mt[0] = x;
        for (int i = 1; i < 624; i++) {
            x = 69069u * x;
            mt[i] = x;
        }
        // Index 624 marks the state as spent, so the first next() twists it before returning
        // anything.
        index = 624;
    }
    uint32_t next() {
        // Indexing by the low bit of y XORs in the MT19937 matrix constant only for odd y, without
        // a branch.
        static const uint32_t mag[2] = {0u, 0x9908B0DFu};
        if (index >= 624) {
            int kk = 0;
            uint32_t y;
            // The first 227 entries read mt[kk + 397], which is still untwisted. The next loop
            // wraps to mt[kk - 227], which this pass has already updated, and the last entry pairs
            // with the new mt[0].
            for (; kk < 624 - 397; kk++) {
                y = (mt[kk] & 0x80000000u) | (mt[kk + 1] & 0x7FFFFFFFu);
                mt[kk] = mt[kk + 397] ^ (y >> 1) ^ mag[y & 1u];
            }
            for (; kk < 623; kk++) {
                y = (mt[kk] & 0x80000000u) | (mt[kk + 1] & 0x7FFFFFFFu);
                mt[kk] = mt[kk + 397 - 624] ^ (y >> 1) ^ mag[y & 1u];
            }
            y = (mt[623] & 0x80000000u) | (mt[0] & 0x7FFFFFFFu);
            mt[623] = mt[396] ^ (y >> 1) ^ mag[y & 1u];
            index = 0;
        }
        uint32_t y = mt[index++];
        // MT19937 tempering changes only the returned value, never the stored state.
        y ^= y >> 11;
        y ^= (y << 7) & 0x9D2C5680u;
        y ^= (y << 15) & 0xEFC60000u;
        y ^= y >> 18;
        return y;
    }

private:
    uint32_t mt[624];
    int index;
};

// memcpy moves the bits without breaking aliasing rules. Together with toBits it lets doubles be
// compared bit for bit, where even -0.0 and 0.0 would differ.
double fromBits(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

uint64_t toBits(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

// The multiplier each 32-bit word is expected to get in the uniform fills. It is given as an exact
// bit pattern so the expected doubles match bit for bit.
const double kScale = fromBits(0x3DF00000000FFFF9ull);

// The next n outputs of the process-wide generator.
std::vector<unsigned long> draw(int n) {
    std::vector<unsigned long> out;
    // Advances the process-wide generator by n outputs, so every call shifts what later draws and
    // fills see.
    for (int i = 0; i < n; i++) out.push_back(randomMT());
    return out;
}

// Makes sure the fills will not seed from the clock any more.
void settleClockSeeding() {
    // The first fill seeds from the clock while uniformInitialized is false. Seeding now means a
    // test's later seedMT is not replaced by that fill, so this must run before seedMT.
    if (!uniformInitialized) {
        initRandom();
    }
}

TEST(RandomMTTest, KnownOutputsOfTheDefaultSeed) {
    seedMT(4357);
    EXPECT_EQ(draw(3), (std::vector<unsigned long>{3510405877ul, 4290933890ul, 2191955339ul}));
}

TEST(RandomMTTest, MatchesReferenceAcrossSeveralBlocks) {
    const uint64_t seeds[] = {4357, 1, 0, 0xFFFFFFFFull, 123456789, 0x80000000ull};
    for (uint64_t seed : seeds) {
        seedMT(static_cast<unsigned long>(seed));
        ReferenceMT ref(seed);
        // 3 · 624 + 5 outputs take the generator through three reloads and into a fourth block, so
        // the wrap at the end of the state is checked more than once. Seed 0 becomes 1 once it is
        // made odd.
        for (int i = 0; i < 3 * 624 + 5; i++) {
            unsigned long got = randomMT();
            ASSERT_EQ(got, ref.next()) << "seed " << seed << " output " << i + 1;
            // unsigned long may be 64 bits wide, but each output must still fit in 32 bits.
            ASSERT_LE(got, 0xFFFFFFFFul);
        }
    }
}

TEST(RandomMTTest, SeedsThatShareOddLow32BitsGiveOneSequence) {
    struct Case {
        unsigned long a, b;
    };
    const Case cases[] = {
        {4356, 4357},
        {4357, 4357 + (1ul << 32)},
        {0, 1},
        {0xFFFFFFFEul, 0xFFFFFFFFFFFFFFFFul},
    };
    for (const Case& c : cases) {
        seedMT(c.a);
        // 700 outputs run past the 624 of the first block, so the twisted second block is compared
        // as well.
        std::vector<unsigned long> first = draw(700);
        seedMT(c.b);
        EXPECT_EQ(draw(700), first) << c.a << " vs " << c.b;
    }
}

TEST(RandomMTTest, ReloadReturnsTheFirstOutputOfANewBlock) {
    seedMT(2024);
    ReferenceMT ref(2024);
    // Right after seeding, reloadMT twists the state and returns the first output, matching the
    // reference's first next().
    EXPECT_EQ(reloadMT(), ref.next());
    EXPECT_EQ(randomMT(), ref.next());
    // A reload in the middle of a block starts the next block at once.
    for (int i = 0; i < 100; i++) ASSERT_EQ(randomMT(), ref.next());
    // At this point 102 outputs of the first block have been used; the restart ignores them.
    unsigned long restarted = reloadMT();
    std::vector<unsigned long> rest = draw(623);
    ReferenceMT again(2024);
    for (int i = 0; i < 624; i++) again.next();
    // The restart twists the state as it stands: the same as twisting the
    // first block's state, i.e. the reference's second block.
    EXPECT_EQ(restarted, again.next());
    for (int i = 0; i < 623; i++) ASSERT_EQ(rest[i], again.next()) << i;
}

// The generator's state is process-wide, so the never-seeded start is
// checked in a freshly started copy of this test program.
TEST(RandomMTDeathTest, FreshProcessStartsFromTheDefaultSeed) {
    // The threadsafe style runs the statement in a freshly executed copy of the program. The child
    // therefore sees the generator and uniformInitialized as they are at start-up, not as earlier
    // tests left them.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool ok = !uniformInitialized;
            ok = ok && randomMT() == 3510405877ul;
            ok = ok && randomMT() == 4290933890ul;
            ok = ok && randomMT() == 2191955339ul;
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// The generator state after seeding from the clock at second t.
std::vector<unsigned long> clockSequence(time_t t, int n) {
    // Repeats the clock seeding the fills are expected to use: srand with the second, one rand(),
    // and that value as the MT seed. This overwrites both the generator and the C library's rand
    // state.
    srand(static_cast<unsigned int>(t));
    int r = rand();
    seedMT(static_cast<unsigned long>(r));
    return draw(n);
}

TEST(RandomMTDeathTest, FirstFillSeedsFromTheClockEvenWhenEmpty) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const bool intFill[] = {true, false};
    for (bool ints : intFill) {
        EXPECT_EXIT(
            {
                time_t before = time(nullptr);
                if (ints) {
                    // The array is null and the count is 0 or -3, so nothing is written, yet the
                    // first call must still seed from the clock.
                    fillRandomInts(nullptr, 0, 5, 10);
                } else {
                    fillRandomUnif(nullptr, -3);
                }
                time_t after = time(nullptr);
                bool ok = uniformInitialized;
                std::vector<unsigned long> observed = draw(5);
                bool matched = false;
                for (time_t t = before; t <= after; t++) {
                    // Every second from before to after is tried, because the clock may tick over
                    // during the fill.
                    if (clockSequence(t, 5) == observed) matched = true;
                }
                std::exit(ok && matched ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << (ints ? "fillRandomInts" : "fillRandomUnif");
    }
}

TEST(RandomFillTest, InitRandomSeedsFromTheClockEveryTime) {
    // The second round starts with uniformInitialized already true and must still reseed from the
    // clock.
    for (int round = 0; round < 2; round++) {
        time_t before = time(nullptr);
        initRandom();
        time_t after = time(nullptr);
        EXPECT_TRUE(uniformInitialized);
        std::vector<unsigned long> observed = draw(5);
        bool matched = false;
        for (time_t t = before; t <= after; t++) {
            if (clockSequence(t, 5) == observed) matched = true;
        }
        EXPECT_TRUE(matched) << "round " << round;
    }
}

TEST(RandomFillTest, UniformDoublesAreWordTimesScale) {
    settleClockSeeding();
    const unsigned long seeds[] = {4357, 99, 31337};
    for (unsigned long seed : seeds) {
        seedMT(seed);
        std::vector<unsigned long> words = draw(1500);
        seedMT(seed);
        std::vector<double> a(1500, -1.0);
        fillRandomUnif(a.data(), 1500);
        for (int i = 0; i < 1500; i++) {
            // Compared as bits, so each double must be exactly word · kScale with no other
            // rounding step.
            ASSERT_EQ(toBits(a[i]), toBits(static_cast<double>(words[i]) * kScale)) << i;
            ASSERT_GE(a[i], 0.0);
            ASSERT_LT(a[i], 1.0);
        }
    }
    // The scale the draws follow maps even the largest word below 1.0.
    EXPECT_EQ(4294967295.0 * kScale, 1.0 - 7.0 * 0x1p-52);
    // Non-positive counts write nothing and draw nothing.
    seedMT(7);
    unsigned long firstWord = randomMT();
    seedMT(7);
    double untouched[2] = {-1.0, -1.0};
    fillRandomUnif(untouched, 0);
    fillRandomUnif(untouched, -5);
    EXPECT_EQ(untouched[0], -1.0);
    // The generator was reseeded with 7 before the empty fills, so getting seed 7's first word
    // proves those fills drew nothing.
    EXPECT_EQ(randomMT(), firstWord);
}

TEST(RandomFillTest, IntegersFollowTheRoundingRule) {
    settleClockSeeding();
    struct Case {
        int lo, hi;
        int min, max;  // the values that occur
    };
    const Case cases[] = {
        {5, 10, 5, 10}, {0, 1, 0, 1}, {7, 7, 7, 7}, {10, 5, 6, 10}, {-3, 2, -3, 2}, {0, 100, 0, 100},
    };
    const int n = 4000;
    for (const Case& c : cases) {
        seedMT(555);
        std::vector<unsigned long> words = draw(n);
        seedMT(555);
        std::vector<int> a(n, -99);
        fillRandomInts(a.data(), n, c.lo, c.hi);
        // d = hi − lo may be negative. For 10..5, u · (−5) + 0.5 lies in (−4.5, 0.5], truncation
        // toward zero gives −4..0, and the values are 6..10, never 5. For 5..10 it lies in [0.5,
        // 5.5) and gives 5..10, with each end value getting half the share of an inner one.
        double d = static_cast<double>(c.hi - c.lo);
        std::set<int> seen;
        for (int i = 0; i < n; i++) {
            double u = static_cast<double>(words[i]) * kScale;
            ASSERT_EQ(a[i], c.lo + static_cast<int>(u * d + 0.5)) << c.lo << ".." << c.hi << " at " << i;
            seen.insert(a[i]);
        }
        EXPECT_EQ(*seen.begin(), c.min) << c.lo << ".." << c.hi;
        EXPECT_EQ(*seen.rbegin(), c.max) << c.lo << ".." << c.hi;
        // 4000 draws must hit every value from min to max, so no value of the range is skipped.
        EXPECT_EQ(static_cast<int>(seen.size()), c.max - c.min + 1) << c.lo << ".." << c.hi;
    }
}

TEST(RandomFillTest, LaterFillsContinueTheSequence) {
    settleClockSeeding();
    seedMT(4242);
    ReferenceMT ref(4242);
    int a[3];
    double b[2];
    fillRandomInts(a, 3, 0, 1000000);
    fillRandomUnif(b, 2);
    for (int i = 0; i < 3; i++) {
        // The ints take the first three words and the doubles the next two, so nothing is reseeded
        // or skipped between fills.
        EXPECT_EQ(a[i], static_cast<int>(static_cast<double>(ref.next()) * kScale * 1000000.0 + 0.5));
    }
    for (int i = 0; i < 2; i++) EXPECT_EQ(b[i], static_cast<double>(ref.next()) * kScale);
}

}  // namespace
