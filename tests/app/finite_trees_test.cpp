// Whole runs on ordinary inputs whose factors hold columns that are uniform
// up to rounding (clean block structure with more basis vectors than
// blocks) or rows that become exactly 0 (objects without any similarity),
// and on inputs whose values lie far apart within the largest value that
// is clustered: every tree is finite, every average similarity lies in
// [0, 1], every share in (0, 1] and every membership is finite and not
// negative. Each run has one fixed number of basis vectors, so that nothing
// depends on the clock.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/tree_test_support.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"

namespace {

using testsupport::RunResult;
using testsupport::TempDir;

// A symmetric matrix of n objects in equal consecutive blocks, every cell of
// the lower triangle stored: `inside` within a block, `across` between
// blocks (not stored when 0).
std::string blockMatrix(int n, int blocks, double inside, double across) {
    const int size = n / blocks;
    std::string cells;
    int count = 0;
    char line[80];
    for (int i = 0; i < n; i++) {
        for (int j = 0; j <= i; j++) {
            double v = i / size == j / size ? inside : across;
            if (v == 0.0) continue;
            snprintf(line, sizeof line, "%d %d %.17g\n", i + 1, j + 1, v);
            cells += line;
            count++;
        }
    }
    return "%%MatrixMarket matrix coordinate real symmetric\n" + std::to_string(n) + " " + std::to_string(n) + " " +
           std::to_string(count) + "\n" + cells;
}

// The bundled karate network's entry lines (upper triangle, diagonal 1.0)
// as (row, column, value) text.
struct Entries {
    int n = 0;
    std::vector<std::string> lines;
};

Entries karateEntries() {
    Entries e;
    std::vector<std::string> lines = treetest::splitLines(testsupport::readWholeFile(TOBRIN_EXAMPLES "/karate.mtx"));
    bool sizeSeen = false;
    for (const std::string& line : lines) {
        if (line.empty() || line[0] == '%') continue;
        if (!sizeSeen) {
            e.n = std::atoi(line.c_str());
            sizeSeen = true;
        } else {
            e.lines.push_back(line);
        }
    }
    return e;
}

// A symmetric file of `n` objects holding the given entry lines.
std::string symmetricFile(int n, const std::vector<std::string>& entries) {
    std::string text = "%%MatrixMarket matrix coordinate real symmetric\n" + std::to_string(n) + " " +
                       std::to_string(n) + " " + std::to_string(entries.size()) + "\n";
    for (const std::string& line : entries) text += line + "\n";
    return text;
}

// Karate with `extra` more objects that have no stored cell.
std::string karateWithEmptyObjects(int extra) {
    Entries k = karateEntries();
    return symmetricFile(k.n + extra, k.lines);
}

// Two copies of karate with no similarity between them.
std::string twoDisjointKarates() {
    Entries k = karateEntries();
    std::vector<std::string> lines = k.lines;
    for (const std::string& line : k.lines) {
        int i = 0;
        int j = 0;
        char value[40];
        if (sscanf(line.c_str(), "%d %d %39s", &i, &j, value) != 3) continue;
        lines.push_back(std::to_string(i + k.n) + " " + std::to_string(j + k.n) + " " + value);
    }
    return symmetricFile(2 * k.n, lines);
}

// Karate's pattern with every stored value 0.
std::string karatePatternOfZeros() {
    Entries k = karateEntries();
    std::vector<std::string> lines;
    for (const std::string& line : k.lines) {
        int i = 0;
        int j = 0;
        if (sscanf(line.c_str(), "%d %d", &i, &j) != 2) continue;
        lines.push_back(std::to_string(i) + " " + std::to_string(j) + " 0");
    }
    return symmetricFile(k.n, lines);
}

// Checks a tree's numbers (treetest::treeNumberFault) and that it holds
// `leaves` leaves and as many lines as they make.
void expectFiniteTree(const std::string& tree, int leaves) {
    std::vector<std::string> lines = treetest::splitLines(tree);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].substr(0, 8), "objects\t");
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(2 * leaves));
    int leafLines = 0;
    for (std::size_t l = 1; l < lines.size(); l++) {
        std::string kind = treetest::splitOn(lines[l], '\t')[0];
        ASSERT_TRUE(kind == "leaf" || kind == "merge") << lines[l];
        if (kind == "leaf") leafLines++;
    }
    EXPECT_EQ(leafLines, leaves);
    EXPECT_EQ(treetest::treeNumberFault(tree), "");
}

struct FiniteCase {
    const char* name;
    std::string matrix;
    int members;
    int k;  // kmin and kmax
    std::vector<std::string> options;
};

void PrintTo(const FiniteCase& c, std::ostream* os) {
    *os << c.name;
}

class FiniteTree : public testing::TestWithParam<FiniteCase> {};

TEST_P(FiniteTree, EverySimilarityShareAndMembershipIsInRange) {
    const FiniteCase& c = GetParam();
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    dir.write("net.mtx", c.matrix);
    const std::string m = std::to_string(c.members);
    const std::string k = std::to_string(c.k);
    std::vector<std::string> args = {"-m", m, "--kmin", k, "--kmax", k};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("net.mtx");

    RunResult r = testsupport::runTool(TOBRIN_EXE, dir.path(), args);

    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    std::string tree;
    ASSERT_TRUE(testsupport::readWholeFile(dir.file("net." + m + ".k" + k + "_" + k + ".tree"), &tree)) << r.out;
    expectFiniteTree(tree, c.members * c.k);
}

// More basis vectors than blocks leaves columns of a member's factor that
// are uniform but for their last bits (an empty cluster's column): such a
// vector counts as constant and is compared with similarity 0.5.
const FiniteCase kBlockCases[] = {
    {"blocks30_of_10_across_0_001", blockMatrix(30, 3, 1.0, 0.001), 4, 5, {}},
    {"blocks30_of_10_k10", blockMatrix(30, 3, 1.0, 0.001), 4, 10, {}},
    {"blocks60_of_20", blockMatrix(60, 3, 1.0, 0.001), 4, 5, {}},
    {"blocks60_of_20_k4", blockMatrix(60, 3, 1.0, 0.001), 4, 4, {}},
    {"blocks60_of_15", blockMatrix(60, 4, 1.0, 0.001), 4, 5, {}},
    {"blocks100_of_20_nothing_across", blockMatrix(100, 5, 1.0, 0.0), 4, 5, {}},
    {"blocks100_of_20_k2", blockMatrix(100, 5, 1.0, 0.0), 4, 2, {}},
    {"blocks40_of_20_across_0_2", blockMatrix(40, 2, 1.0, 0.2), 4, 5, {}},
    {"blocks40_of_20_k2", blockMatrix(40, 2, 1.0, 0.2), 4, 2, {}},
    {"blocks90_of_30_0_9_and_0_3", blockMatrix(90, 3, 0.9, 0.3), 4, 5, {}},
};

INSTANTIATE_TEST_SUITE_P(Blocks, FiniteTree, testing::ValuesIn(kBlockCases),
                         [](const testing::TestParamInfo<FiniteCase>& info) { return info.param.name; });

// An object without any stored cell gets a row of 0 in its factor (at once
// with --beta 1, by underflow after some hundred updates with --beta 0.9):
// its denominators are 0 and its entries keep their value.
const FiniteCase kEmptyRowCases[] = {
    {"karate_and_one_empty_object", karateWithEmptyObjects(1), 4, 4, {"--beta", "1"}},
    {"karate_and_four_empty_objects", karateWithEmptyObjects(4), 4, 4, {"--beta", "1"}},
    {"two_disjoint_karates", twoDisjointKarates(), 2, 5, {"--beta", "1"}},
    {"all_stored_values_zero", karatePatternOfZeros(), 4, 4, {"--beta", "1"}},
    {"empty_row_underflows", karateWithEmptyObjects(1), 2, 8, {"--beta", "0.9", "--iters", "1000"}},
};

INSTANTIATE_TEST_SUITE_P(EmptyRows, FiniteTree, testing::ValuesIn(kEmptyRowCases),
                         [](const testing::TestParamInfo<FiniteCase>& info) { return info.param.name; });

// Values far apart, within the largest value that is clustered. First:
// with --beta 1 an entry of a factor becomes exactly 0 and then meets a
// denominator that is subnormal, not 0 (here the object joined to the rest
// by 1e-40 only); that entry stays 0.
const FiniteCase kWideRangeCases[] = {
    {"values_1e30_and_1e_40",
     symmetricFile(14, {"1 1 1e30", "2 2 1e30", "2 5 1e30", "2 7 1e30", "2 13 1e30", "4 4 1e30", "4 12 1e30",
                        "5 11 3e28", "6 9 1e30", "6 12 1e29", "7 8 1e30", "7 10 3e28", "8 13 1e30", "11 12 3e28",
                        "12 12 1e30", "13 14 1e-40", "14 14 1e29"}),
     1,
     6,
     {"--beta", "1"}},
    // Similarities of about 1e70 beside similarities of 1 and objects
    // without any: after some hundred updates with --beta 1 an object's row
    // of the factor has swung down to about 1e-240 while its numerator
    // holds a similarity of 1e70, so its factor overflows although the
    // entry it makes is in range.
    {"values_1e70_and_1_k12",
     symmetricFile(11, {"3 1 1e70", "6 1 1e70", "9 1 1e69", "4 2 1e70", "4 3 1e70", "9 5 1e70", "11 9 1"}),
     1,
     12,
     {"--beta", "1", "--iters", "929"}},
    {"values_1e70_and_1_k10",
     symmetricFile(23, {"16 3 1e69", "21 3 1e69", "20 7 1e70", "21 7 1e69", "23 10 1", "23 13 1", "21 19 1e69"}),
     1,
     10,
     {"--beta", "1", "--iters", "723"}},
    {"values_1e70_1e30_and_1_k7",
     symmetricFile(
         12, {"4 1 1e30", "5 1 1e70", "9 1 1e70", "12 2 1", "9 3 1", "7 4 1e30", "8 4 1", "10 5 1e69", "11 10 1e69"}),
     1,
     7,
     {"--beta", "1", "--iters", "975"}},
};

INSTANTIATE_TEST_SUITE_P(WideRange, FiniteTree, testing::ValuesIn(kWideRangeCases),
                         [](const testing::TestParamInfo<FiniteCase>& info) { return info.param.name; });

}  // namespace
