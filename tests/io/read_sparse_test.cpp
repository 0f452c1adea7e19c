// readSparseMatrix on well-formed files: which matrix class, where each
// entry is stored, and files shaped as common writers emit them.

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "io/io.h"
#include "io_test_support.h"

namespace {

// A 0-based position and the value get must return there, 0.0 for a position with no entry.
struct Cell {
    int row, col;
    double value;
};

// True when the matrix keeps a stored position for (row, col) in its own row
// list, without any symmetric lookup.
bool storesInRow(const CompRowMatrix* m, int row, int col) {
    // A row's entries sit in colind from rowptr[row] up to, but not including, rowptr[row + 1].
    // Only this range is searched, so for a symmetric matrix the mirrored position counts as
    // absent.
    for (int p = m->rowptr[row]; p < m->rowptr[row + 1]; ++p) {
        if (m->colind[p] == col) return true;
    }
    return false;
}

Matrix* readQuietly(const std::string& path, std::string* out = nullptr) {
    // Standard output is captured during the read so messages can be checked. The caller owns the
    // returned matrix and deletes it; nullptr means the read failed.
    testing::internal::CaptureStdout();
    Matrix* m = readSparseMatrix(path.c_str());
    fflush(stdout);
    std::string text = testing::internal::GetCapturedStdout();
    if (out != nullptr) *out = text;
    return m;
}

// ---------------------------------------------------------------------------
// Files in the shapes that common writers produce.

struct FixtureCase {
    // A file name under TOBRIN_TEST_DATA/io.
    const char* file;
    bool symmetric;
    // stored is the count kept in the matrix. For symmetric files it covers one triangle only, so
    // it can be smaller than the number of cells get sees.
    int rows, cols, stored;
    std::vector<Cell> cells;  // values read through get, both orders for symmetric files
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FixtureCase& c, std::ostream* os) {
    *os << c.file;
}

// Zero-valued cells name positions with no entry, such as (3, 0) in the first file, to check that
// get reports them as 0.0.
const FixtureCase kFixtures[] = {
    {"symmetric_real_lower_exponent.mtx",
     true,
     4,
     4,
     6,
     {{0, 0, 1.0},
      {1, 0, 0.5},
      {0, 1, 0.5},
      {2, 0, -0.25},
      {0, 2, -0.25},
      {3, 2, 0.125},
      {2, 3, 0.125},
      {3, 0, 0.0},
      {1, 2, 0.0}}},
    {"symmetric_real_lower_comment.mtx",
     true,
     3,
     3,
     4,
     {{1, 0, 0.75}, {0, 1, 0.75}, {2, 1, 0.2}, {1, 2, 0.2}, {2, 2, 1.0}, {0, 2, 0.0}}},
    {"symmetric_integer_graph.mtx",
     true,
     5,
     5,
     5,
     {{1, 0, 1.0}, {0, 1, 1.0}, {4, 3, 2.0}, {3, 4, 2.0}, {0, 0, 0.0}, {4, 0, 0.0}}},
    {"general_real_column_order.mtx",
     false,
     3,
     3,
     7,
     {{0, 0, 1.0}, {1, 0, 0.5}, {0, 1, 0.5}, {2, 1, 0.25}, {1, 2, 0.25}, {2, 2, 1.0}, {2, 0, 0.0}}},
    {"general_real_crlf.mtx", false, 2, 2, 3, {{0, 0, 1.0}, {1, 0, 0.5}, {0, 1, 0.5}, {1, 1, 0.0}}},
};

class FixtureFileTest : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(FixtureFileTest, ReadsEveryEntry) {
    const FixtureCase& c = GetParam();
    std::string path = std::string(TOBRIN_TEST_DATA) + "/io/" + c.file;
    std::string out;
    Matrix* m = readQuietly(path, &out);
    // If the read fails, the captured output is printed to show its message.
    ASSERT_NE(m, nullptr) << out;
    EXPECT_EQ(out, "");
    EXPECT_EQ(m->rows, c.rows);
    EXPECT_EQ(m->cols, c.cols);
    // Every result must be a CompRowMatrix. Whether it is the symmetric class is read from whether
    // it is also a SymmCompRowMatrix.
    CompRowMatrix* sparse = dynamic_cast<CompRowMatrix*>(m);
    ASSERT_NE(sparse, nullptr);
    EXPECT_EQ(dynamic_cast<SymmCompRowMatrix*>(m) != nullptr, c.symmetric);
    EXPECT_EQ(sparse->nnz, c.stored);
    for (const Cell& cell : c.cells) {
        EXPECT_EQ(m->get(cell.row, cell.col), cell.value) << "cell " << cell.row << "," << cell.col;
    }
    // The symmetric class keeps every entry on or above the diagonal: each stored column is at
    // least its row, so lower-triangle entries in the file must have been moved across.
    if (c.symmetric) {
        for (int r = 0; r < sparse->rows; ++r) {
            for (int p = sparse->rowptr[r]; p < sparse->rowptr[r + 1]; ++p) {
                EXPECT_LE(r, sparse->colind[p]) << "stored below the diagonal";
            }
        }
    }
    delete m;
}

// Each test is named by its file up to the first dot, for example general_real_crlf.
INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureFileTest, ::testing::ValuesIn(kFixtures),
                         [](const ::testing::TestParamInfo<FixtureCase>& info) {
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

// ---------------------------------------------------------------------------
// Where one entry is stored, by the symmetry word.

struct PlacementCase {
    const char* name;
    // Spliced into the banner after the field word; the capitals case shows the word is matched
    // regardless of case.
    const char* symmetryWord;
    const char* entry;
    bool symmetricClass;
    int storedRow, storedCol;  // 0-based position in the matrix's own rows
    int otherRow, otherCol;    // the transposed cell
    double otherValue;         // what get returns there
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << c.name;
}

// Each file is 3 x 3 with one 1-based entry. With symmetric, 3 1 0.5 is stored at 0-based (0, 2),
// and get at (2, 0) still gives 0.5. The other words build the general class, which keeps (2, 0)
// and gives 0.0 at (0, 2).
const PlacementCase kPlacements[] = {
    {"SymmetricLowerFolds", "symmetric", "3 1 0.5", true, 0, 2, 2, 0, 0.5},
    {"SymmetricUpperStays", "symmetric", "1 3 0.5", true, 0, 2, 2, 0, 0.5},
    {"SymmetricInCapitals", "SYMMETRIC", "3 1 0.5", true, 0, 2, 2, 0, 0.5},
    {"GeneralLowerStays", "general", "3 1 0.5", false, 2, 0, 0, 2, 0.0},
    {"SkewSymmetricAsStored", "skew-symmetric", "3 1 0.5", false, 2, 0, 0, 2, 0.0},
    {"HermitianAsStored", "hermitian", "3 1 0.5", false, 2, 0, 0, 2, 0.0},
};

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTest, StoresEntryInExpectedCell) {
    const PlacementCase& c = GetParam();
    TempDir dir;
    std::string path = dir.write("one.mtx", std::string("%%MatrixMarket matrix coordinate real ") + c.symmetryWord +
                                                "\n3 3 1\n" + c.entry + "\n");
    Matrix* m = readQuietly(path);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(dynamic_cast<SymmCompRowMatrix*>(m) != nullptr, c.symmetricClass);
    CompRowMatrix* sparse = dynamic_cast<CompRowMatrix*>(m);
    ASSERT_NE(sparse, nullptr);
    // Exactly one stored entry: the fold moves the entry rather than adding its mirror.
    ASSERT_EQ(sparse->nnz, 1);
    EXPECT_TRUE(storesInRow(sparse, c.storedRow, c.storedCol));
    EXPECT_EQ(m->get(c.storedRow, c.storedCol), 0.5);
    EXPECT_EQ(m->get(c.otherRow, c.otherCol), c.otherValue);
    delete m;
}

INSTANTIATE_TEST_SUITE_P(Entries, PlacementTest, ::testing::ValuesIn(kPlacements),
                         [](const ::testing::TestParamInfo<PlacementCase>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// Entry text and counts.

struct ContentCase {
    const char* name;
    std::string text;
    int rows, cols, stored;
    std::vector<Cell> cells;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ContentCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string kGeneral = "%%MatrixMarket matrix coordinate real general\n";
const std::string kSymmetric = "%%MatrixMarket matrix coordinate real symmetric\n";

// RepeatedCellLastWins lists 3 entries but stores 2, because the later 1 2 3.0 replaces 1.0. In
// SymmetricBothTrianglesLastWins, 1 3 and 3 1 fold to the same cell and the later 4.0 remains.
// Text after the declared count is never read, and numbers may share lines or span them. In the 3
// x 2 symmetric case, 2 1 folds to (0, 1), which still lies within two columns.
const ContentCase kContents[] = {
    {"NoEntries", kGeneral + "4 3 0\n", 4, 3, 0, {{0, 0, 0.0}, {3, 2, 0.0}}},
    {"NoEntriesNoRows", kGeneral + "0 0 0\n", 0, 0, 0, {}},
    {"IntegerField",
     "%%MatrixMarket matrix coordinate integer general\n2 2 2\n1 2 7\n2 1 -3\n",
     2,
     2,
     2,
     {{0, 1, 7.0}, {1, 0, -3.0}}},
    {"TextAfterLastEntry",
     kGeneral + "2 2 1\n2 2 1.5\nthis is not an entry\n% nor a comment\n",
     2,
     2,
     1,
     {{1, 1, 1.5}}},
    {"LastEntryWithoutLineEnd", kGeneral + "2 2 1\n1 1 2.5", 2, 2, 1, {{0, 0, 2.5}}},
    // The last entry ends at white space or the end of the file, as every
    // other: what follows that white space is not read.
    {"CrlfLineEnds", kGeneral + "2 2 2\r\n1 1 1.5\r\n2 2 2.5\r\n", 2, 2, 2, {{0, 0, 1.5}, {1, 1, 2.5}}},
    {"LastEntryEndsInCarriageReturn", kGeneral + "2 2 1\n2 2 2.5\r", 2, 2, 1, {{1, 1, 2.5}}},
    {"BlanksAndTabsAfterEntries", kGeneral + "2 2 2\n1 1 1.5 \t\n2 2 2.5\t \n", 2, 2, 2, {{0, 0, 1.5}, {1, 1, 2.5}}},
    {"BlanksAfterLastEntryWithoutLineEnd", kGeneral + "2 2 1\n2 2 2.5 \t", 2, 2, 1, {{1, 1, 2.5}}},
    {"TextGluedOnLineAfterLastEntry", kGeneral + "2 2 1\n2 2 2.5\n3x5\n", 2, 2, 1, {{1, 1, 2.5}}},
    {"NulsOnLineAfterLastEntry", kGeneral + "2 2 1\n2 2 2.5\n" + std::string(3, '\0'), 2, 2, 1, {{1, 1, 2.5}}},
    {"IntegerLastEntryThenText",
     "%%MatrixMarket matrix coordinate integer general\n2 2 1\n2 1 7 \nnot an entry\n",
     2,
     2,
     1,
     {{1, 0, 7.0}}},
    {"EntriesSharingLines",
     kGeneral + "3 3 3\n1 1 1.0 2 2 2.0\n\n\t3 3\n3.0\n",
     3,
     3,
     3,
     {{0, 0, 1.0}, {1, 1, 2.0}, {2, 2, 3.0}}},
    {"ValueForms",
     kGeneral + "1 5 5\n1 1 -1.5e-3\n1 2 +2\n1 3 .5\n1 4 1E2\n1 5 -0\n",
     1,
     5,
     5,
     {{0, 0, -1.5e-3}, {0, 1, 2.0}, {0, 2, 0.5}, {0, 3, 100.0}, {0, 4, 0.0}}},
    {"SizeAcrossLines", kGeneral + "% c\n\n2\n2\n1\n2 1 4\n", 2, 2, 1, {{1, 0, 4.0}}},
    {"RepeatedCellLastWins", kGeneral + "2 2 3\n1 2 1.0\n2 1 5.0\n1 2 3.0\n", 2, 2, 2, {{0, 1, 3.0}, {1, 0, 5.0}}},
    {"SymmetricBothTrianglesLastWins",
     kSymmetric + "3 3 3\n1 3 1.0\n2 2 6.0\n3 1 4.0\n",
     3,
     3,
     2,
     {{0, 2, 4.0}, {2, 0, 4.0}, {1, 1, 6.0}}},
    {"NonSquareGeneral", kGeneral + "2 4 2\n2 4 1.0\n1 3 2.0\n", 2, 4, 2, {{1, 3, 1.0}, {0, 2, 2.0}}},
    {"NonSquareSymmetricFoldWithinMatrix", kSymmetric + "3 2 1\n2 1 1.0\n", 3, 2, 1, {{0, 1, 1.0}}},
};

class ContentTest : public ::testing::TestWithParam<ContentCase> {};

TEST_P(ContentTest, BuildsMatrixFromEntries) {
    const ContentCase& c = GetParam();
    TempDir dir;
    std::string path = dir.write("content.mtx", c.text);
    std::string out;
    Matrix* m = readQuietly(path, &out);
    ASSERT_NE(m, nullptr) << out;
    // A successful read prints nothing.
    EXPECT_EQ(out, "");
    EXPECT_EQ(m->rows, c.rows);
    EXPECT_EQ(m->cols, c.cols);
    CompRowMatrix* sparse = dynamic_cast<CompRowMatrix*>(m);
    ASSERT_NE(sparse, nullptr);
    EXPECT_EQ(sparse->nnz, c.stored);
    for (const Cell& cell : c.cells) {
        EXPECT_EQ(m->get(cell.row, cell.col), cell.value) << "cell " << cell.row << "," << cell.col;
    }
    delete m;
}

INSTANTIATE_TEST_SUITE_P(Contents, ContentTest, ::testing::ValuesIn(kContents),
                         [](const ::testing::TestParamInfo<ContentCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ReadSparseMatrix, MissingFilePrintsOnlyItsMessage) {
    TempDir dir;
    std::string path = dir.file("absent.mtx");
    std::string out;
    // A missing file gives nullptr and exactly one line on stdout naming the path.
    Matrix* m = readQuietly(path, &out);
    EXPECT_EQ(m, nullptr);
    EXPECT_EQ(out, "No such matrix file: '" + path + "'\n");
}

// ---------------------------------------------------------------------------
// Input whose length is unknown in advance (a named pipe): the working
// arrays grow with the entries instead of being sized from the size line.

class PipeTest : public ::testing::Test {
protected:
    void SetUp() override {
        fifo_ = dir_.file("pipe.mtx");
        // The named pipe lives in the test's own directory; if mkfifo fails, the test stops here.
        ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
    }

    // Starts a child that writes text into the pipe.
    void feed(const std::string& text) {
        // Flushing before fork leaves the child no copy of unwritten stdout text.
        fflush(stdout);
        writer_ = fork();
        // In the child, opening the pipe for writing waits until the reader opens it. The whole
        // text is then written, and closing the file ends the reader's input.
        if (writer_ == 0) {
            // The default SIGPIPE action is restored, so a write after the reader has closed the
            // pipe ends the writer process.
            signal(SIGPIPE, SIG_DFL);
            FILE* f = fopen(fifo_.c_str(), "w");
            if (f != nullptr) {
                fwrite(text.data(), 1, text.size(), f);
                fclose(f);
            }
            // _exit ends the child without running exit handlers or flushing stdio buffers copied
            // from the parent.
            _exit(0);
        }
        ASSERT_GT(writer_, 0);
    }

    void TearDown() override {
        // Any test that calls feed must open the pipe for reading; otherwise the writer never gets
        // past fopen and this wait does not return.
        if (writer_ > 0) {
            int status;
            waitpid(writer_, &status, 0);
        }
    }

    TempDir dir_;
    std::string fifo_;
    // Stays -1 until feed forks, so TearDown waits only for a writer that was started.
    pid_t writer_ = -1;
};

TEST_F(PipeTest, ManyEntriesReadThroughGrowingArrays) {
    const int n = 3000;  // n + n - 1 entries: more than the first room holds
    std::string text =
        kSymmetric + std::to_string(n) + " " + std::to_string(n) + " " + std::to_string(2 * n - 1) + "\n";
    // Diagonal entries hold i at 1-based (i, i), so 0-based get(i, i) must equal i + 1.
    for (int i = 1; i <= n; ++i) text += std::to_string(i) + " " + std::to_string(i) + " " + std::to_string(i) + "\n";
    // Entries just below the diagonal hold 0.5, which the symmetric reader folds above it.
    for (int i = 2; i <= n; ++i) text += std::to_string(i) + " " + std::to_string(i - 1) + " 0.5\n";
    feed(text);

    Matrix* m = readQuietly(fifo_);
    ASSERT_NE(m, nullptr);
    CompRowMatrix* sparse = dynamic_cast<CompRowMatrix*>(m);
    ASSERT_NE(sparse, nullptr);
    EXPECT_EQ(sparse->nnz, 2 * n - 1);
    // Mismatches are counted instead of reported one by one, so a failure stays one line long.
    int wrong = 0;
    for (int i = 0; i < n; ++i) {
        if (m->get(i, i) != i + 1.0) ++wrong;
        // Both orders must read 0.5: the stored one above the diagonal and its mirror through get.
        if (i > 0 && (m->get(i, i - 1) != 0.5 || m->get(i - 1, i) != 0.5)) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    delete m;
}

TEST_F(PipeTest, HugeEntryCountIsRefusedWithoutHugeAllocation) {
    // The size line claims 2000000000 entries, while only two follow.
    feed(kGeneral + "2 2 2000000000\n1 1 1.0\n2 2 1.0\n");
    // The largest-allocation record is reset just before reading, so only the reader's allocations
    // count.
    resetLargestAllocation();
    std::string out;
    Matrix* m = readQuietly(fifo_, &out);
    std::size_t largest = largestAllocation();
    EXPECT_EQ(m, nullptr);
    EXPECT_EQ(out, "Not a valid matrix market file: '" + fifo_ + "'\n");
    // The limit is 1 MiB. Arrays sized from the claimed count would need gigabytes, so the reader
    // must grow them as entries arrive and still refuse the file.
    EXPECT_LT(largest, std::size_t(1) << 20);
    // delete on nullptr does nothing; it frees only a matrix the read returned.
    delete m;
}

}  // namespace
