// Integer range sort.

#include "matrix/util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

enum class Order { Random, Ascending, Descending, AllEqual, FewDistinct, OrganPipe, Negative };

// Used only to name the order in failure messages.
const char* orderName(Order o) {
    switch (o) {
        case Order::Random:
            return "random";
        case Order::Ascending:
            return "ascending";
        case Order::Descending:
            return "descending";
        case Order::AllEqual:
            return "all equal";
        case Order::FewDistinct:
            return "few distinct";
        case Order::OrganPipe:
            return "organ pipe";
        case Order::Negative:
            return "negative";
    }
    return "?";
}

std::vector<int> makeRange(Order o, int len, std::mt19937& gen) {
    std::vector<int> v(len);
    for (int i = 0; i < len; i++) {
        switch (o) {
            case Order::Random:
                v[i] = static_cast<int>(gen() % 1000);
                break;
            case Order::Ascending:
                v[i] = 2 * i;
                break;
            case Order::Descending:
                v[i] = 3 * (len - i);
                break;
            case Order::AllEqual:
                v[i] = 42;
                break;
            case Order::FewDistinct:
                v[i] = static_cast<int>(gen() % 3);
                break;
            case Order::OrganPipe:
                // Rises, then falls: len 6 gives 0, 1, 2, 3, 2, 1.
                v[i] = i < len / 2 ? i : len - i;
                break;
            case Order::Negative:
                v[i] = static_cast<int>(gen() % 2001) - 1000;
                break;
        }
    }
    if (o == Order::Negative && len > 1) {
        // INT_MIN is written as -2147483647 - 1 because the literal 2147483648 does not fit in
        // int. With both int extremes at the ends, the keys span the whole int range.
        v[0] = -2147483647 - 1;
        v[len - 1] = 2147483647;
    }
    return v;
}

TEST(SortTest, RangesOfEverySizeClassComeOutAscending) {
    std::mt19937 gen(2718);
    const Order orders[] = {Order::Random,      Order::Ascending, Order::Descending, Order::AllEqual,
                            Order::FewDistinct, Order::OrganPipe, Order::Negative};
    // Runs of neighbouring lengths such as 6 to 9 and 39 to 42 are listed, along with empty, tiny
    // and large ranges, so that each one-element step in length is sorted around those sizes.
    const int lengths[] = {0, 1, 2, 3, 6, 7, 8, 9, 39, 40, 41, 42, 100, 1000, 5000};
    const int kGuard = 3;
    for (Order o : orders) {
        for (int len : lengths) {
            // Three rounds per order and length; the random orders draw fresh values each round
            // from the shared gen.
            for (int repeat = 0; repeat < 3; repeat++) {
                std::vector<int> range = makeRange(o, len, gen);
                // Guard elements on both sides hold values that would move
                // into the range if the sort reached past its ends.
                std::vector<int> x(kGuard, -999999);
                x.insert(x.end(), range.begin(), range.end());
                x.insert(x.end(), kGuard, -999998);
                std::vector<int> expected = x;
                // The end index is exclusive: sort(x, from, to) must order x[from] up to x[to -
                // 1], the same span std::sort gets here.
                std::sort(expected.begin() + kGuard, expected.begin() + kGuard + len);
                sort(x.data(), kGuard, kGuard + len);
                ASSERT_EQ(x, expected) << orderName(o) << " length " << len;
            }
        }
    }
}

TEST(SortTest, Sort1SortsTheGivenLength) {
    std::mt19937 gen(31);
    const int lengths[] = {6, 7, 8, 40, 41};
    for (int len : lengths) {
        std::vector<int> x(len + 10);
        for (int& e : x) e = static_cast<int>(gen() % 50) - 25;
        std::vector<int> expected = x;
        std::sort(expected.begin() + 4, expected.begin() + 4 + len);
        // sort1 takes a start and a length rather than an end: here it covers x[4] to x[4 + len -
        // 1], and the elements on both sides must stay in place.
        sort1(x.data(), 4, len);
        EXPECT_EQ(x, expected) << "length " << len;
    }
}

TEST(SortTest, EmptyAndInvertedRangesChangeNothing) {
    struct Case {
        int from, to;
    };
    // {2, 3} holds a single element. {4, 2} and {5, 4} have an end below the start and must be
    // left alone, not handled as reversed ranges.
    const Case cases[] = {{3, 3}, {4, 2}, {0, 0}, {5, 4}, {2, 3}};
    for (const Case& c : cases) {
        std::vector<int> x = {9, 8, 7, 6, 5, 4};
        std::vector<int> before = x;
        sort(x.data(), c.from, c.to);
        EXPECT_EQ(x, before) << c.from << ".." << c.to;
    }
    std::vector<int> y = {3, 2, 1};
    // Lengths of 1, 0 and −2 must also leave the array unchanged.
    sort1(y.data(), 0, 1);
    sort1(y.data(), 1, 0);
    sort1(y.data(), 0, -2);
    EXPECT_EQ(y, (std::vector<int>{3, 2, 1}));
}

}  // namespace
