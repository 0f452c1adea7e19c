// Header lines of any length and size integers spread over lines: the banner
// and size readers, and every whole-file reader built on them, see the same
// matrix, or all refuse the file.

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/io.h"
#include "io/mmio.h"
#include "io_test_support.h"

namespace {

const std::string kBanner = "%%MatrixMarket matrix coordinate real general";
// Three distinct size integers, so that one taken from the wrong place shows.
const std::string kEntries = "1 1 1.5\n2 2 2.5\n3 3 3.5\n1 4 -1\n3 1 0.25\n";
const int kRows = 3, kCols = 4, kCount = 5;
const std::string kNul(1, '\0');
const std::vector<double> kCells = {1.5, 0, 0, -1, 0, 2.5, 0, 0, 0.25, 0, 3.5, 0};  // row after row

// `unit` repeated up to n characters.
std::string repeated(const std::string& unit, std::size_t n) {
    std::string s;
    while (s.size() < n) s += unit;
    s.resize(n);
    return s;
}

// A comment line of n characters before its newline. Its text is numbers,
// so that any part of it taken for a line of its own would be read as sizes
// or entries.
std::string comment(std::size_t n) {
    return "%" + repeated(" 9", n - 1) + "\n";
}

std::string file(const std::string& header) {
    return kBanner + "\n" + header + kEntries;
}

// The same file under another banner line.
std::string withBanner(const std::string& banner) {
    return banner + "\n3 4 5\n" + kEntries;
}

struct LinesCase {
    const char* name;
    std::string text;
    int bannerResult;
    int sizeResult;  // -1: not reached; the file loads when both are 0
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const LinesCase& c, std::ostream* os) {
    *os << c.name;
}

const LinesCase kLinesCases[] = {
    // Comment lines are read whole, whatever their length.
    {"CommentOf1023Characters", file(comment(1023) + "3 4 5\n"), 0, 0},
    {"CommentOf1024Characters", file(comment(1024) + "3 4 5\n"), 0, 0},
    {"CommentOf1025Characters", file(comment(1025) + "3 4 5\n"), 0, 0},
    {"CommentOf3000Characters", file(comment(3000) + "3 4 5\n"), 0, 0},
    {"CommentOfOneMebibyte", file(comment(1 << 20) + "3 4 5\n"), 0, 0},
    {"LongCommentsInARow", file(comment(3000) + comment(1024) + "%\n" + comment(2049) + "3 4 5\n"), 0, 0},
    {"CommentOf1024ThenSizeOnSameLine", file(comment(1024).substr(0, 1024) + " 3 3 2\n3 4 5\n"), 0, 0},
    {"CommentWithoutLineEnd", kBanner + "\n" + comment(2000).substr(0, 2000), 0, 12},
    // The banner line is read whole: the text after its fifth word is
    // ignored, while the word-length limits still hold.
    {"BannerWithLongTailOfWords", kBanner + repeated(" note", 3000) + "\n3 4 5\n" + kEntries, 0, 0},
    {"BannerWithLongTailOfNumbers", kBanner + repeated(" 9", 3000) + "\n3 4 5\n" + kEntries, 0, 0},
    {"BannerWithOneMebibyteTail", kBanner + repeated(" 9", 1 << 20) + "\n3 4 5\n" + kEntries, 0, 0},
    {"FirstWordOf3000Characters",
     "%%MatrixMarket" + std::string(3000 - 14, 'x') + " matrix coordinate real general\n3 4 5\n" + kEntries, 14, -1},
    {"SymmetryWordOf3000Characters",
     "%%MatrixMarket matrix coordinate real " + std::string(3000, 'g') + "\n3 4 5\n" + kEntries, 15, -1},
    // The size line is read whole: text after the third integer is ignored.
    {"SizeLineWithLongTailOfWords", file("3 4 5 " + repeated("and more ", 3000) + "\n"), 0, 0},
    {"SizeLineWithLongTailOfNumbers", file("3 4 5" + repeated(" 9", 3000) + "\n"), 0, 0},
    {"SizeLineWithOneMebibyteTail", file("3 4 5" + repeated(" 9", 1 << 20) + "\n"), 0, 0},
    // Size integers on several lines: those of the first line are kept, the
    // missing ones read from the text after it.
    {"SizeOnePerLine", file("3\n4\n5\n"), 0, 0},
    {"SizeTwoThenOne", file("3 4\n5\n"), 0, 0},
    {"SizeOneThenTwo", file("3\n4 5\n"), 0, 0},
    {"SizeWithBlanksAndBlankLines", file("  3 \t\r\n\n \n4\r\n\t5\n"), 0, 0},
    {"SizeSplitAfterComments", file("% c\n" + comment(1500) + "3 4\n5\n"), 0, 0},
    {"BlankLineThenSize", file("\n3 4 5\n"), 0, 0},
    {"BlankLineThenSplitSize", file(" \t\n3\n4 5\n"), 0, 0},
    // One or two integers followed by other text: not a size line.
    {"TwoIntegersThenWord", file("3 4 x\n5\n"), 0, 12},
    {"OneIntegerThenWord", file("3 x\n4 5\n"), 0, 12},
    {"IntegerGluedToWord", file("3 4x\n5\n"), 0, 12},
    {"TwoIntegersThenDecimal", file("3 4.5\n5\n"), 0, 12},
    {"TwoIntegersThenSign", file("3 4 -\n5\n"), 0, 12},
    // Between size integers on several lines: white space and integers only.
    {"WordBetweenSplitIntegers", file("3\nx\n4 5\n"), 0, 12},
    {"CommentBetweenSplitIntegers", file("3 4\n% c\n5\n"), 0, 12},
    {"SplitSizeEndsEarly", kBanner + "\n3 4\n", 0, 12},
    {"SplitSizeBeyondInt", file("3 4\n4294967301\n"), 0, 12},
    {"SizeBeyondIntOnFirstLineOfSplit", file("3 4294967300\n5\n"), 0, 12},
    // A NUL character ends no line and is no white space. Within the
    // banner's five words it makes the word it stands in (or forms) match
    // nothing; after the fifth word it is ignored as the rest of that line is.
    {"NulBeforeBanner", kNul + kBanner + "\n3 4 5\n" + kEntries, 14, -1},
    {"NulInFirstWord", withBanner("%%Matrix" + kNul + "Market matrix coordinate real general"), 14, -1},
    {"NulAfterFirstWordPrefix", withBanner("%%MatrixMarket" + kNul + " matrix coordinate real general"), 14, -1},
    {"NulInObjectWord", withBanner("%%MatrixMarket ma" + kNul + "trix coordinate real general"), 15, -1},
    {"NulAfterObjectWord", withBanner("%%MatrixMarket matrix" + kNul + " coordinate real general"), 15, -1},
    {"NulInFormatWord", withBanner("%%MatrixMarket matrix " + kNul + "coordinate real general"), 15, -1},
    {"NulAfterFieldWord", withBanner("%%MatrixMarket matrix coordinate real" + kNul + " general"), 15, -1},
    {"NulInSymmetryWord", withBanner("%%MatrixMarket matrix coordinate real gen" + kNul + "eral"), 15, -1},
    {"NulEndsSymmetryWord", withBanner(kBanner + kNul), 15, -1},
    {"NulAloneBetweenWords", withBanner("%%MatrixMarket matrix " + kNul + " coordinate real general"), 15, -1},
    {"NulAfterFifthWord", withBanner(kBanner + " " + kNul + " 9 9"), 0, 0},
    // The size line may hold no NUL, wherever it stands: the integers after
    // it would otherwise be taken from the entries.
    {"NulBeforeSizeLine", file(kNul + "3 4 5\n"), 0, 12},
    {"NulLineWhereSizeExpected", file(kNul + "\n3 4 5\n"), 0, 12},
    {"NulGluedToRows", file("0" + kNul + "3 4 5\n"), 0, 12},
    {"NulBeforeColumns", file("3 " + kNul + "4 5\n"), 0, 12},
    {"NulBeforeEntries", file("3 4 " + kNul + "5\n"), 0, 12},
    {"NulAfterRows", file("3" + kNul + " 4 5\n"), 0, 12},
    {"NulAfterColumns", file("3 4" + kNul + " 5\n"), 0, 12},
    {"NulAfterColumnsThenText", file("3 4" + kNul + " 9 9\n5\n"), 0, 12},
    {"NulAfterEntries", file("3 4 5" + kNul + "\n"), 0, 12},
    {"NulInTextAfterEntries", file("3 4 5 9 " + kNul + " 9\n"), 0, 12},
    {"NulBetweenSplitIntegers", file("3 4\n" + kNul + "5\n"), 0, 12},
    {"NulAfterSplitEntries", file("3 4\n5" + kNul + "\n"), 0, 12},
    {"NulAfterBlankAfterSplitEntries", file("3 4\n5 \t" + kNul + "\n"), 0, 12},
    {"NulAfterSplitIntegersAtEnd", file("3\n4\n5" + kNul), 0, 12},
    // Comment lines may hold anything.
    {"NulsInComments", file("%" + kNul + "\n% 9" + kNul + " 9 9" + kNul + "\n" + comment(3000) + "3 4 5\n"), 0, 0},
};

class LinesTest : public ::testing::TestWithParam<LinesCase> {
protected:
    void SetUp() override { path_ = dir_.write("lines.mtx", GetParam().text); }
    bool loads() const { return GetParam().bannerResult == 0 && GetParam().sizeResult == 0; }

    TempDir dir_;
    std::string path_;
};

// The line readers give the result codes and the stated size, and leave the
// stream where the first entry starts.
TEST_P(LinesTest, LineReadersReadStatedSize) {
    const LinesCase& c = GetParam();
    FILE* f = fopen(path_.c_str(), "r");
    ASSERT_NE(f, nullptr);
    typecode code;
    int rows = -1, cols = -1, entries = -1;
    int bannerResult = mm_read_banner(f, code);
    int sizeResult = (bannerResult == 0) ? mm_read_mtx_crd_size(f, &rows, &cols, &entries) : -1;

    EXPECT_EQ(bannerResult, c.bannerResult);
    EXPECT_EQ(sizeResult, c.sizeResult);
    if (loads()) {
        EXPECT_EQ(rows, kRows);
        EXPECT_EQ(cols, kCols);
        EXPECT_EQ(entries, kCount);
        int r = 0, col = 0;
        double v = 0.0;
        EXPECT_EQ(fscanf(f, "%d %d %lf", &r, &col, &v), 3);
        EXPECT_EQ(r, 1);
        EXPECT_EQ(col, 1);
        EXPECT_EQ(v, 1.5);
    } else if (sizeResult >= 0) {
        EXPECT_EQ(rows, 0);
        EXPECT_EQ(cols, 0);
        EXPECT_EQ(entries, 0);
    }
    fclose(f);
}

// Room left to the line readers: less than the longest lines of the table
// (1 MiB), more than reading a line a character at a time takes.
const std::size_t kRoom = std::size_t(512) << 10;
// Exit status of a child that could not set up its limit.
const int kNoLimit = 100;

// The line readers need no memory that grows with the length of a line,
// however they would allocate it: in a child process that has only kRoom
// left to allocate, they give the same results and leave the stream where
// the first entry starts.
TEST_P(LinesTest, LineReadersNeedNoRoomForALongLine) {
#if defined(TOBRIN_TEST_ADDRESS_SANITIZER)
    GTEST_SKIP() << "the address sanitizer maps memory of its own as it goes";
#endif
    const LinesCase& c = GetParam();
    RunResult outcome = runInChild([&]() {
        FILE* f = fopen(path_.c_str(), "r");
        if (f == nullptr || !leaveRoomToAllocate(kRoom)) return kNoLimit;
        typecode code;
        int rows = 0, cols = 0, entries = 0;
        int bannerResult = mm_read_banner(f, code);
        int sizeResult = (bannerResult == 0) ? mm_read_mtx_crd_size(f, &rows, &cols, &entries) : -1;
        printf("%d %d %d %d %d", bannerResult, sizeResult, rows, cols, entries);
        int r = 0, col = 0;
        double v = 0.0;
        if (sizeResult == 0 && fscanf(f, "%d %d %lf", &r, &col, &v) == 3) printf(", %d %d %g", r, col, v);
        printf("\n");
        return 0;
    });

    ASSERT_TRUE(outcome.exited) << "killed by signal " << outcome.signal;
    if (outcome.status == kNoLimit) GTEST_SKIP() << "the address space cannot be limited";
    ASSERT_EQ(outcome.status, 0);
    std::string results = std::to_string(c.bannerResult) + " " + std::to_string(c.sizeResult);
    EXPECT_EQ(outcome.out, results + (loads() ? " 3 4 5, 1 1 1.5\n" : " 0 0 0\n"));
}

// What one whole-file reader made of a file: its rows, columns and cells, or
// nothing; and what it printed on standard output.
struct Loaded {
    bool ok = false;
    int rows = 0, cols = 0;
    std::vector<double> cells;  // row after row
    std::string printed;
};

Loaded fromMatrix(Matrix* m) {
    Loaded l;
    if (m == nullptr) return l;
    l.ok = true;
    l.rows = m->rows;
    l.cols = m->cols;
    for (int i = 0; i < m->rows; ++i) {
        for (int j = 0; j < m->cols; ++j) l.cells.push_back(m->get(i, j));
    }
    delete m;
    return l;
}

// Cells from triples; indices counted from `base`.
Loaded fromTriples(int rows, int cols, int count, const int* ri, const int* ci, const double* v, int base) {
    Loaded l;
    l.ok = true;
    l.rows = rows;
    l.cols = cols;
    l.cells.assign(static_cast<std::size_t>(rows) * cols, 0.0);
    for (int e = 0; e < count; ++e) {
        int r = ri[e] - base, c = ci[e] - base;
        if (r < 0 || r >= rows || c < 0 || c >= cols) return Loaded();
        l.cells[static_cast<std::size_t>(r) * cols + c] = v[e];
    }
    return l;
}

Loaded readSparse(const std::string& path) {
    testing::internal::CaptureStdout();
    Loaded l = fromMatrix(readSparseMatrix(path.c_str()));
    fflush(stdout);
    l.printed = testing::internal::GetCapturedStdout();
    return l;
}

Loaded readDense(const std::string& path) {
    testing::internal::CaptureStdout();
    Loaded l = fromMatrix(readDenseMatrix(path.c_str()));
    fflush(stdout);
    l.printed = testing::internal::GetCapturedStdout();
    return l;
}

Loaded readCrd(const std::string& path) {
    int rows, cols, count;
    int *ri = nullptr, *ci = nullptr;
    double* v = nullptr;
    typecode code;
    Loaded l;
    if (mm_read_mtx_crd(path.c_str(), &rows, &cols, &count, &ri, &ci, &v, code) == MM_SUCCESS) {
        l = fromTriples(rows, cols, count, ri, ci, v, 1);
    }
    free(ri);
    free(ci);
    free(v);
    return l;
}

Loaded readUnsymmetric(const std::string& path) {
    int rows, cols, count;
    int *ri = nullptr, *ci = nullptr;
    double* v = nullptr;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Loaded l;
    if (mm_read_unsymmetric_sparse(path.c_str(), &rows, &cols, &count, &v, &ri, &ci) == 0) {
        l = fromTriples(rows, cols, count, ri, ci, v, 0);
    }
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    free(ri);
    free(ci);
    free(v);
    return l;
}

TEST_P(LinesTest, EveryReaderLoadsStatedMatrixOrRefusesFile) {
    const struct {
        const char* name;
        Loaded (*read)(const std::string&);
        bool printsInvalidFile;  // the matrix readers' message on refusal
    } readers[] = {
        {"readSparseMatrix", readSparse, true},
        {"readDenseMatrix", readDense, true},
        {"mm_read_mtx_crd", readCrd, false},
        {"mm_read_unsymmetric_sparse", readUnsymmetric, false},
    };
    for (const auto& reader : readers) {
        SCOPED_TRACE(reader.name);
        Loaded l = reader.read(path_);
        EXPECT_EQ(l.ok, loads());
        if (loads() && l.ok) {
            EXPECT_EQ(l.rows, kRows);
            EXPECT_EQ(l.cols, kCols);
            EXPECT_EQ(l.cells, kCells);
        }
        if (reader.printsInvalidFile) {
            EXPECT_EQ(l.printed, loads() ? "" : "Not a valid matrix market file: '" + path_ + "'\n");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, LinesTest, ::testing::ValuesIn(kLinesCases),
                         [](const ::testing::TestParamInfo<LinesCase>& info) { return std::string(info.param.name); });

}  // namespace
