// Files the matrix readers cannot read: each one must end in the invalid-file
// message and a null result, quickly, without a large allocation. Every case
// runs in a child process under a time limit, so a hang or a crash fails
// only its own case.

#include <cstdio>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "io/io.h"
#include "io_test_support.h"

namespace {

const std::string kGeneral = "%%MatrixMarket matrix coordinate real general\n";
const std::string kSymmetric = "%%MatrixMarket matrix coordinate real symmetric\n";
const std::string kInteger = "%%MatrixMarket matrix coordinate integer general\n";
const std::string kNuls(3, '\0');

struct MalformedCase {
    const char* name;
    std::string text;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const MalformedCase& c, std::ostream* os) {
    *os << c.name;
}

const MalformedCase kMalformed[] = {
    // Types that are not one value per row and column.
    {"ArrayFormat", "%%MatrixMarket matrix array real general\n2 2\n1\n2\n3\n4\n"},
    {"PatternField", "%%MatrixMarket matrix coordinate pattern general\n2 2 2\n1 1\n2 2\n"},
    {"ComplexField", "%%MatrixMarket matrix coordinate complex general\n2 2 1\n1 1 1.0 2.0\n"},
    // Sizes.
    {"NegativeRows", kGeneral + "-2 2 0\n"},
    {"NegativeColumns", kGeneral + "2 -2 0\n"},
    {"NegativeEntries", kGeneral + "2 2 -1\n"},
    {"WordWhereSizeExpected", kGeneral + "two two one\n1 1 1.0\n"},
    {"WordAfterBlankLine", kGeneral + "\n2 2 x\n"},
    {"SizeMissing", kGeneral + "% only comments\n"},
    // Sizes that do not fit in an int (read as "%d" they wrapped to sizes
    // that load), and a row or column count of INT_MAX.
    {"RowsAndColumnsBeyondInt", kGeneral + "4294967299 4294967299 3\n1 1 1.0\n2 2 1.0\n3 3 1.0\n"},
    {"EntriesBeyondInt", kGeneral + "2 2 4294967297\n1 1 1.0\n"},
    {"SymmetricSizeBeyondInt", kSymmetric + "4294967298 4294967298 1\n1 2 1.0\n"},
    {"RowsBelowLowestLongLong", kGeneral + "-99999999999999999999 2 0\n"},
    {"SizeAcrossLinesBeyondInt", kGeneral + "\n2\n4294967298\n0\n"},
    {"IncompleteSizeLineBeyondInt", kGeneral + "4294967298 2\n2 2 0\n"},
    {"IntMaxRows", kGeneral + "2147483647 2 1\n1 1 1.0\n"},
    {"IntMaxColumns", kGeneral + "2 2147483647 1\n1 1 1.0\n"},
    {"SymmetricIntMaxSize", kSymmetric + "2147483647 2147483647 1\n1 1 1.0\n"},
    // Entries.
    {"FewerEntriesThanAnnounced", kGeneral + "2 2 3\n1 1 1.0\n2 2 1.0\n"},
    {"EntryWithoutValue", kGeneral + "2 2 2\n1 1 1.0\n2 2\n"},
    {"EntryWithWordValue", kGeneral + "2 2 1\n1 1 one\n"},
    {"EntryWithWordIndex", kGeneral + "2 2 1\n1 b 1.0\n"},
    {"RowZero", kGeneral + "2 2 1\n0 1 1.0\n"},
    {"ColumnZero", kGeneral + "2 2 1\n1 0 1.0\n"},
    {"RowPastEnd", kGeneral + "2 2 1\n3 1 1.0\n"},
    {"ColumnPastEnd", kGeneral + "2 2 1\n1 3 1.0\n"},
    {"NegativeRow", kGeneral + "2 2 1\n-1 1 1.0\n"},
    {"LowestIntRow", kGeneral + "2 2 1\n-2147483648 1 1.0\n"},
    // Indices that do not fit in an int (read as "%d" they wrapped into the matrix).
    {"RowBeyondInt", kGeneral + "2 2 1\n4294967297 2 0.7\n"},
    {"ColumnBeyondInt", kGeneral + "2 2 1\n1 4294967298 0.7\n"},
    {"RowBelowLowestInt", kGeneral + "2 2 1\n-4294967295 1 1.0\n"},
    {"SymmetricRowBeyondInt", kSymmetric + "2 2 1\n4294967298 1 0.7\n"},
    {"SymmetricColumnBeyondInt", kSymmetric + "2 2 1\n1 4294967297 0.7\n"},
    {"SymmetricRowPastEnd", kSymmetric + "2 2 1\n3 1 1.0\n"},
    {"SymmetricFoldLeavesMatrix", kSymmetric + "3 2 1\n3 1 1.0\n"},
    {"EntriesInOneMatrixOfNone", kGeneral + "0 0 1\n1 1 1.0\n"},
    // Every entry ends at white space or the end of the file, the last one
    // too: a value glued to text, or to the NULs of a zero-filled file end,
    // is no value. Before the last entry such text would start the next one.
    {"LastValueGluedToText", kGeneral + "2 2 2\n1 1 1.0\n2 2 2x5\n"},
    {"LastValueGluedToTextAtEnd", kGeneral + "2 2 2\n1 1 1.0\n2 2 2x5"},
    {"LastValueGluedToNuls", kGeneral + "2 2 2\n1 1 1.0\n2 2 0.1" + kNuls},
    {"LastIntegerValueGluedToText", kInteger + "2 2 2\n1 1 1\n2 2 2x5\n"},
    {"LastIntegerValueGluedToNuls", kInteger + "2 2 2\n1 1 1\n2 2 2" + kNuls + "\n"},
    {"ValueGluedToText", kGeneral + "2 2 2\n1 1 1.0x\n2 2 1.0\n"},
    {"ValueGluedToNextEntry", kGeneral + "2 2 2\n1 1 1.0+2 2 1.0\n"},
    // Announced counts far beyond what the file holds.
    {"TwoBillionEntriesInSmallFile", kGeneral + "2 2 2000000000\n1 1 1.0\n"},
    {"MaxIntEntriesNoneGiven", kSymmetric + "1 1 2147483647\n"},
    // Banner words longer than the word buffers.
    {"LongFirstWord", "%%MatrixMarket" + std::string(500, 'X') + " matrix coordinate real general\n1 1 0\n"},
    {"LongEveryWord", "%%MatrixMarket" + std::string(286, 'X') + " " + std::string(300, 'm') + " " +
                          std::string(300, 'c') + " " + std::string(300, 'r') + " " + std::string(300, 's') +
                          "\n1 1 0\n"},
    {"LongSymmetryWord", "%%MatrixMarket matrix coordinate real " + std::string(900, 's') + "\n1 1 0\n"},
};

enum class Reader { Sparse, Dense };

void PrintTo(Reader r, std::ostream* os) {
    *os << (r == Reader::Sparse ? "readSparseMatrix" : "readDenseMatrix");
}

class MalformedTest : public ::testing::TestWithParam<std::tuple<MalformedCase, Reader>> {};

TEST_P(MalformedTest, TakesInvalidFilePath) {
    const MalformedCase& c = std::get<0>(GetParam());
    Reader reader = std::get<1>(GetParam());
    TempDir dir;
    std::string path = dir.write("bad.mtx", c.text);

    // Exit code: bit 0 a matrix was returned, bit 1 a request over 1 MiB,
    // bit 2 the file was left open.
    RunResult outcome = runInChild([&]() {
        int descriptors = openDescriptors();
        resetLargestAllocation();
        Matrix* m = (reader == Reader::Sparse) ? readSparseMatrix(path.c_str())
                                               : static_cast<Matrix*>(readDenseMatrix(path.c_str()));
        std::size_t largest = largestAllocation();
        int result = (m != nullptr ? 1 : 0) | (largest > (std::size_t(1) << 20) ? 2 : 0) |
                     (openDescriptors() != descriptors ? 4 : 0);
        delete m;
        return result;
    });

    ASSERT_TRUE(outcome.exited) << "killed by signal " << outcome.signal << " (a hang ends by SIGALRM)";
    EXPECT_EQ(outcome.status & 1, 0) << "a matrix was built";
    EXPECT_EQ(outcome.status & 2, 0) << "allocated more than the file could justify";
    EXPECT_EQ(outcome.status & 4, 0) << "the file was left open";
    EXPECT_EQ(outcome.out, "Not a valid matrix market file: '" + path + "'\n");
    EXPECT_EQ(outcome.err, "");
}

INSTANTIATE_TEST_SUITE_P(Files, MalformedTest,
                         ::testing::Combine(::testing::ValuesIn(kMalformed),
                                            ::testing::Values(Reader::Sparse, Reader::Dense)),
                         [](const ::testing::TestParamInfo<std::tuple<MalformedCase, Reader>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Reader::Sparse ? "_Sparse" : "_Dense");
                         });

// The dense reader's own limit: a dense matrix holds at most INT_MAX cells.
TEST(ReadDenseMatrixLimits, TooManyCellsIsInvalid) {
    TempDir dir;
    std::string path = dir.write("big.mtx", kGeneral + "65536 65536 0\n");
    RunResult outcome = runInChild([&]() {
        resetLargestAllocation();
        DenseMatrix* m = readDenseMatrix(path.c_str());
        int result = (m != nullptr ? 1 : 0) | (largestAllocation() > (std::size_t(1) << 20) ? 2 : 0);
        delete m;
        return result;
    });
    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "Not a valid matrix market file: '" + path + "'\n");
}

}  // namespace
