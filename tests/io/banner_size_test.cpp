// The banner and size-line readers, alone and as readSparseMatrix sees them.

#include <climits>
#include <cstdio>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "io/io.h"
#include "io/mmio.h"
#include "io_test_support.h"

namespace {

// The banner every size-line case starts from; as the cases show, the reader turns it into the
// type letters MCRG.
const char* const kRealGeneral = "%%MatrixMarket matrix coordinate real general\n";
// A one-character string holding a NUL byte, built by count because a string literal would end at
// that byte; joined into the file text with std::string so the byte reaches the file.
const std::string kNul(1, '\0');

// One file text and what each stage must make of it: the code from mm_read_banner, the type
// letters, the code and three values from mm_read_mtx_crd_size, and whether readSparseMatrix
// returns a matrix. The codes are compared as they stand.
struct HeaderCase {
    const char* name;
    std::string text;
    int bannerResult;
    // Compared with the first four characters of the typecode, and only when bannerResult is 0.
    const char* letters;  // the type code when the banner is accepted
    // Set to -1 in every case whose banner is refused, since the stream is then at no defined
    // place for a size line.
    int sizeResult;       // -1: the size reader is not reached
    // The values the size reader must leave in its outputs. In every failing case they are 0,
    // while the test starts them at 77, so a failing reader must still write all three.
    int rows, cols, entries;
    // Independent of the two line readers: an accepted banner and size can still give false, as
    // ComplexHermitian, ArrayPattern and NegativeSizesAreRead do.
    bool loads;  // readSparseMatrix returns a matrix
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const HeaderCase& c, std::ostream* os) {
    *os << c.name;
}

// Banner cases come first, then size cases behind an accepted banner. Example of the length bound:
// 14 characters of the first word plus 49 x's make 63 and pass, while 14 plus 50 make 64 and give
// 14. In SizeLineWithTwoIntegersThenThree the line "9 9" is completed by the 2 of the next line,
// so entries is 2 and the rest of that line is not size text.
const HeaderCase kHeaderCases[] = {
    {"LowerCaseWords", std::string(kRealGeneral) + "3 4 0\n", 0, "MCRG", 0, 3, 4, 0, true},
    {"CapitalWords", "%%MatrixMarket MATRIX COORDINATE REAL SYMMETRIC\n2 2 0\n", 0, "MCRS", 0, 2, 2, 0, true},
    {"MixedCaseWords", "%%MatrixMarket Matrix CoOrdinate Integer Skew-Symmetric\n2 2 0\n", 0, "MCIK", 0, 2, 2, 0, true},
    {"ComplexHermitian", "%%MatrixMarket matrix coordinate complex hermitian\n2 2 0\n", 0, "MCCH", 0, 2, 2, 0, false},
    {"ArrayPattern", "%%MatrixMarket matrix array pattern general\n2 2 0\n", 0, "MAPG", 0, 2, 2, 0, false},
    {"LeadingBlanks", "   %%MatrixMarket matrix coordinate real general\n1 1 0\n", 0, "MCRG", 0, 1, 1, 0, true},
    {"TabsBetweenWords", "%%MatrixMarket\tmatrix\tcoordinate\treal\tgeneral\n1 1 0\n", 0, "MCRG", 0, 1, 1, 0, true},
    {"FirstWordGoesOn", "%%MatrixMarketFormat matrix coordinate real general\n1 1 0\n", 0, "MCRG", 0, 1, 1, 0, true},
    {"SixWords", "%%MatrixMarket matrix coordinate real general extra words\n1 1 0\n", 0, "MCRG", 0, 1, 1, 0, true},
    {"FirstWordOf63Characters",
     "%%MatrixMarket" + std::string(63 - 14, 'x') + " matrix coordinate real general\n1 1 0\n", 0, "MCRG", 0, 1, 1, 0,
     true},
    {"FirstWordOf64Characters",
     "%%MatrixMarket" + std::string(64 - 14, 'x') + " matrix coordinate real general\n1 1 0\n", 14, nullptr, -1, 0, 0,
     0, false},
    {"FieldWordTooLong", "%%MatrixMarket matrix coordinate real" + std::string(200, 'x') + " general\n", 15, nullptr,
     -1, 0, 0, 0, false},
    // All fourteen characters of the first word count.
    {"FirstWordOneLetterShort", "%%MatrixMarke matrix coordinate real general\n1 1 0\n", 14, nullptr, -1, 0, 0, 0,
     false},
    {"FirstWordLastLetterCapital", "%%MatrixMarkeT matrix coordinate real general\n1 1 0\n", 14, nullptr, -1, 0, 0, 0,
     false},
    {"LowerCaseFirstWord", "%%matrixmarket matrix coordinate real general\n1 1 0\n", 14, nullptr, -1, 0, 0, 0, false},
    {"FirstWordWithoutPercents", "MatrixMarket matrix coordinate real general\n1 1 0\n", 14, nullptr, -1, 0, 0, 0,
     false},
    {"FourWords", "%%MatrixMarket matrix coordinate real\n1 1 0\n", 12, nullptr, -1, 0, 0, 0, false},
    {"OneShortWord", "hello\n1 1 0\n", 12, nullptr, -1, 0, 0, 0, false},
    {"BlankFirstLine", "\n%%MatrixMarket matrix coordinate real general\n1 1 0\n", 12, nullptr, -1, 0, 0, 0, false},
    {"EmptyFile", "", 12, nullptr, -1, 0, 0, 0, false},
    {"ObjectNotMatrix", "%%MatrixMarket vector coordinate real general\n1 1 0\n", 15, nullptr, -1, 0, 0, 0, false},
    {"UnknownFormat", "%%MatrixMarket matrix sparse real general\n1 1 0\n", 15, nullptr, -1, 0, 0, 0, false},
    {"UnknownField", "%%MatrixMarket matrix coordinate double general\n1 1 0\n", 15, nullptr, -1, 0, 0, 0, false},
    {"MisspeltSymmetry", "%%MatrixMarket matrix coordinate real symetric\n1 1 0\n", 15, nullptr, -1, 0, 0, 0, false},

    {"CommentLines", std::string(kRealGeneral) + "% one\n%two\n%\n3 3 0\n", 0, "MCRG", 0, 3, 3, 0, true},
    {"CommentsOnly", std::string(kRealGeneral) + "% one\n% two\n", 0, "MCRG", 12, 0, 0, 0, false},
    {"BannerOnly", kRealGeneral, 0, "MCRG", 12, 0, 0, 0, false},
    {"BlankLineBeforeSize", std::string(kRealGeneral) + "% c\n\n3 2 0\n", 0, "MCRG", 0, 3, 2, 0, true},
    {"SizeAcrossLines", std::string(kRealGeneral) + "\n3\n\n2\n0\n", 0, "MCRG", 0, 3, 2, 0, true},
    {"TextAfterThirdSizeInteger", std::string(kRealGeneral) + "3 3 0 and more\n", 0, "MCRG", 0, 3, 3, 0, true},
    {"BlankThenPercentIsNoComment", std::string(kRealGeneral) + " % not a comment\n4 4 0\n", 0, "MCRG", 0, 4, 4, 0,
     true},
    // The integers of an incomplete size line are kept: only the missing
    // ones come from the text after it.
    {"SizeLineWithTwoIntegers", std::string(kRealGeneral) + "3 3\n0\n", 0, "MCRG", 0, 3, 3, 0, true},
    {"SizeLineWithTwoIntegersThenThree", std::string(kRealGeneral) + "9 9\n2 2 0\n", 0, "MCRG", 0, 9, 9, 2, false},
    {"WordWhereSizeExpected", std::string(kRealGeneral) + "rows cols entries\n", 0, "MCRG", 12, 0, 0, 0, false},
    {"WordAfterBlankLine", std::string(kRealGeneral) + "\nsize 3 3 0\n", 0, "MCRG", 12, 0, 0, 0, false},
    {"CommentAfterBlankLine", std::string(kRealGeneral) + "\n% late\n3 3 0\n", 0, "MCRG", 12, 0, 0, 0, false},
    {"LoneSignWhereSizeExpected", std::string(kRealGeneral) + "\n3 - 4 5 0\n", 0, "MCRG", 12, 0, 0, 0, false},
    // The banner line is read whole, however long: the text after its fifth
    // word is ignored.
    {"BannerLongerThanLineBuffer",
     std::string("%%MatrixMarket matrix coordinate real general ") + std::string(1100, 'x') + "\n2 2 0\n", 0, "MCRG", 0,
     2, 2, 0, true},
    // A NUL on a line after the size is not part of the size line, whether
    // that line was read whole or its last integer came from a later line.
    {"NulOnLineAfterSizeLine", kRealGeneral + ("3 4 0\n" + kNul + "\n"), 0, "MCRG", 0, 3, 4, 0, true},
    {"BlanksThenNulOnLineAfterSizeLine", kRealGeneral + ("3 4 0\n \t" + kNul + "\n"), 0, "MCRG", 0, 3, 4, 0, true},
    {"NulOnLineAfterSplitSize", kRealGeneral + ("3 4\n0\n" + kNul + "\n"), 0, "MCRG", 0, 3, 4, 0, true},
    {"BlanksThenNulOnLineAfterSplitSize", kRealGeneral + ("3 4\n0 \n \t" + kNul + "\n"), 0, "MCRG", 0, 3, 4, 0, true},
    {"NegativeSizesAreRead", std::string(kRealGeneral) + "-1 3 -2\n", 0, "MCRG", 0, -1, 3, -2, false},
    {"ExplicitPlusSigns", std::string(kRealGeneral) + "+3 +4 +0\n", 0, "MCRG", 0, 3, 4, 0, true},
    // Every integer read must fit in an int; the limits themselves do (a row
    // count of INT_MAX is then refused by the matrix readers).
    {"IntLimitsAreRead", std::string(kRealGeneral) + "2147483647 -2147483648 2147483646\n", 0, "MCRG", 0, INT_MAX,
     INT_MIN, INT_MAX - 1, false},
    {"IntMaxRowsAndColumns", std::string(kRealGeneral) + "2147483647 2147483647 0\n", 0, "MCRG", 0, INT_MAX, INT_MAX, 0,
     false},
    {"RowsBeyondInt", std::string(kRealGeneral) + "4294967299 4294967299 3\n", 0, "MCRG", 12, 0, 0, 0, false},
    {"EntriesBeyondInt", std::string(kRealGeneral) + "3 3 4294967297\n", 0, "MCRG", 12, 0, 0, 0, false},
    {"ColumnsJustBeyondInt", std::string(kRealGeneral) + "3 2147483648 0\n", 0, "MCRG", 12, 0, 0, 0, false},
    {"RowsJustBelowInt", std::string(kRealGeneral) + "-2147483649 3 0\n", 0, "MCRG", 12, 0, 0, 0, false},
    {"EntriesBeyondLongLong", std::string(kRealGeneral) + "3 3 99999999999999999999\n", 0, "MCRG", 12, 0, 0, 0, false},
    // Beyond every 64-bit integer by a little: a reader whose number wraps
    // around would take 5, -3 and 4 for these.
    {"EntriesWrapAround64Bits", std::string(kRealGeneral) + "3 3 18446744073709551621\n", 0, "MCRG", 12, 0, 0, 0,
     false},
    {"NegativeRowsWrapAround64Bits", std::string(kRealGeneral) + "-18446744073709551619 3 0\n", 0, "MCRG", 12, 0, 0, 0,
     false},
    {"SizeAcrossLinesWrapsAround64Bits", std::string(kRealGeneral) + "3\n18446744073709551620\n0\n", 0, "MCRG", 12, 0,
     0, 0, false},
    {"SizeAcrossLinesBeyondInt", std::string(kRealGeneral) + "\n3\n4294967296\n0\n", 0, "MCRG", 12, 0, 0, 0, false},
    {"IncompleteSizeLineBeyondInt", std::string(kRealGeneral) + "4294967299 3\n2 2 0\n", 0, "MCRG", 12, 0, 0, 0, false},
};

// Each test writes its case into the fixture's temporary directory, so the runs of one case do not
// share a file.
class HeaderTest : public ::testing::TestWithParam<HeaderCase> {
protected:
    TempDir dir_;
};

// Calls the two line readers in turn on one FILE, so the size reader starts wherever the banner
// reader left the stream.
TEST_P(HeaderTest, LineReadersGiveResultCodeTypeAndSizes) {
    const HeaderCase& c = GetParam();
    std::string path = dir_.write("header.mtx", c.text);
    FILE* f = fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);

    typecode code;
    // ASSERT, not EXPECT: a banner with the wrong code must not go on to a size read from an
    // unexpected position.
    ASSERT_EQ(mm_read_banner(f, code), c.bannerResult);
    if (c.bannerResult == 0) {
        // Built from exactly four characters, so nothing after them in the typecode array takes
        // part in the comparison.
        EXPECT_EQ(std::string(code, 4), c.letters);
    }
    if (c.sizeResult >= 0) {
        // 77 matches no expected value, so any output the reader leaves unwritten fails the
        // comparisons below.
        int rows = 77, cols = 77, entries = 77;
        EXPECT_EQ(mm_read_mtx_crd_size(f, &rows, &cols, &entries), c.sizeResult);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(cols, c.cols);
        EXPECT_EQ(entries, c.entries);
    }
    fclose(f);
}

// The whole reader on the same text: it either returns a matrix and prints nothing, or returns
// null and prints one line that quotes the path.
TEST_P(HeaderTest, ReaderLoadsOrPrintsInvalidFileMessage) {
    const HeaderCase& c = GetParam();
    std::string path = dir_.write("header.mtx", c.text);

    testing::internal::CaptureStdout();
    Matrix* m = readSparseMatrix(path.c_str());
    // Flushed before the capture ends, so output that the reader printed but stdio still buffers
    // is part of out.
    fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();

    if (c.loads) {
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(out, "");
        EXPECT_EQ(m->rows, c.rows);
        EXPECT_EQ(m->cols, c.cols);
        // The reader must return the symmetric sparse kind exactly when the fourth type letter is
        // S; for example, CapitalWords (MCRS) must give a SymmCompRowMatrix, and LowerCaseWords
        // (MCRG) must not.
        EXPECT_EQ(dynamic_cast<SymmCompRowMatrix*>(m) != nullptr, c.letters[3] == 'S');
        delete m;
    } else {
        EXPECT_EQ(m, nullptr);
        EXPECT_EQ(out, "Not a valid matrix market file: '" + path + "'\n");
        // m is null here, and deleting a null pointer does nothing.
        delete m;
    }
}

// Each case is named by its name field, which is unique in the table and holds only letters and
// digits, as test names need.
INSTANTIATE_TEST_SUITE_P(Headers, HeaderTest, ::testing::ValuesIn(kHeaderCases),
                         [](const ::testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

// Where the stream stands once the size is read: at the start of the next
// line when the size line was read whole, else just after the third integer.
TEST(SizeReader, LeavesStreamAtTheFirstEntry) {
    // The text after the banner, and the integer that a plain fscanf must find next once the size
    // is read.
    struct Case {
        const char* name;
        std::string afterBanner;
        int next;
    } cases[] = {
        {"whole line", "3 3 1 99\n7 8 9\n", 7},
        {"whole long line", "3 3 1" + std::string(3000, ' ') + "99\n7 8 9\n", 7},
        {"across lines", "\n3\n3\n1 7 8 9\n", 7},
        {"first line incomplete", "3 3\n1 7 8 9\n", 7},
        {"blanks after the last split integer", "3 3\n1 \t\n7 8 9\n", 7},
    };
    TempDir dir;
    // The cases pin down both stream positions. In "whole line" the 99 after the third integer is
    // skipped along with the rest of that line, so 7 comes next. In "across lines" reading stops
    // right after the 1, so the 7 on that same line comes next. In "whole long line" 3000 blanks
    // still do not split the line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.write("pos.mtx", std::string(kRealGeneral) + c.afterBanner);
        FILE* f = fopen(path.c_str(), "r");
        ASSERT_NE(f, nullptr);
        typecode code;
        int rows, cols, entries;
        ASSERT_EQ(mm_read_banner(f, code), 0);
        ASSERT_EQ(mm_read_mtx_crd_size(f, &rows, &cols, &entries), 0);
        EXPECT_EQ(entries, 1);
        int next = 0;
        // %d skips blanks and newlines, so only the position of the next digit decides what is
        // read.
        EXPECT_EQ(fscanf(f, "%d", &next), 1);
        EXPECT_EQ(next, c.next);
        fclose(f);
    }
}

// The array form reads only rows and columns, under the same rules for comments, lines, int range
// and wrap-around as the coordinate form. The "nul after the second" text is built with an
// explicit length of 5 so that the NUL byte stays in it, and the reader must refuse the line.
TEST(SizeReader, ArraySizeReadsTwoIntegers) {
    struct Case {
        const char* name;
        std::string afterBanner;
        int result, rows, cols;
    } cases[] = {
        {"one line", "% c\n4 5\n1.0\n", 0, 4, 5},
        {"across lines", "\n4\n5\n", 0, 4, 5},
        {"comments only", "% c\n", 12, 0, 0},
        {"only one integer", "\n4\n", 12, 0, 0},
        {"text", "\nfour five\n", 12, 0, 0},
        {"int limits", "2147483647 -2147483648\n", 0, INT_MAX, INT_MIN},
        {"beyond int", "4294967300 5\n", 12, 0, 0},
        {"beyond int across lines", "\n4\n-4294967295\n", 12, 0, 0},
        {"wraps around 64 bits", "18446744073709551620 5\n", 12, 0, 0},
        {"nul after the second", std::string("4 5\0\n", 5), 12, 0, 0},
        {"first line holds one", "4\n5\n", 0, 4, 5},
        {"one then text", "4 x\n5\n", 12, 0, 0},
        {"long comment and long tail", "%" + std::string(3000, '9') + "\n4 5" + std::string(3000, ' ') + "x\n", 0, 4,
         5},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path =
            dir.write("array.mtx", std::string("%%MatrixMarket matrix array real general\n") + c.afterBanner);
        FILE* f = fopen(path.c_str(), "r");
        ASSERT_NE(f, nullptr);
        typecode code;
        ASSERT_EQ(mm_read_banner(f, code), 0);
        // 9 is no expected value, so a reader that fails without writing 0 into both outputs is
        // caught.
        int rows = 9, cols = 9;
        // Only the line after the banner's comments is read here; the 1.0 of the first case is
        // never reached.
        EXPECT_EQ(mm_read_mtx_array_size(f, &rows, &cols), c.result);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(cols, c.cols);
        fclose(f);
    }
}

}  // namespace
