// readDenseMatrix and writeColumnVector.

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/io.h"
#include "io_test_support.h"

namespace {

// One parameterised case for the dense reader: a file's text, and the shape and cells expected
// after reading it.
struct DenseCase {
    const char* name;
    std::string text;
    int rows, cols;
    std::vector<double> columnMajor;  // every cell, column after column
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const DenseCase& c, std::ostream* os) {
    *os << c.name;
}

// Example: in SymmetricSetsBothCells the single entry at row 2, column 1 also fills row 1, column
// 2, so in column-major order (1,1),(2,1),(1,2),(2,2) the cells are 0, 0.5, 0.5, 0. The
// skew-symmetric entry is expected only where it is listed. In LaterEntryReplaces the second entry
// for cell (1,2) overwrites the first, so that cell ends up as 9.
const DenseCase kDenseCases[] = {
    {"SymmetricSetsBothCells",
     "%%MatrixMarket matrix coordinate real symmetric\n2 2 1\n2 1 0.5\n",
     2,
     2,
     {0.0, 0.5, 0.5, 0.0}},
    {"SymmetricDiagonal",
     "%%MatrixMarket matrix coordinate real symmetric\n2 2 2\n1 1 3\n2 1 0.5\n",
     2,
     2,
     {3.0, 0.5, 0.5, 0.0}},
    {"GeneralSetsListedCellsOnly",
     "%%MatrixMarket matrix coordinate real general\n2 3 2\n2 1 0.5\n1 3 -1\n",
     2,
     3,
     {0.0, 0.5, 0.0, 0.0, -1.0, 0.0}},
    {"LaterEntryReplaces",
     "%%MatrixMarket matrix coordinate real general\n1 2 3\n1 2 1\n1 1 4\n1 2 9\n",
     1,
     2,
     {4.0, 9.0}},
    {"IntegerField", "%%MatrixMarket matrix coordinate integer general\n1 1 1\n1 1 -7\n", 1, 1, {-7.0}},
    {"NoEntries", "%%MatrixMarket matrix coordinate real general\n% c\n2 1 0\n", 2, 1, {0.0, 0.0}},
    {"SkewSymmetricAsStored",
     "%%MatrixMarket matrix coordinate real skew-symmetric\n2 2 1\n2 1 0.5\n",
     2,
     2,
     {0.0, 0.5, 0.0, 0.0}},
};

class DenseReaderTest : public ::testing::TestWithParam<DenseCase> {};

// A successful read must print nothing; the captured output is attached to the null check so that
// any message the reader printed shows up when the check fails.
TEST_P(DenseReaderTest, FillsCells) {
    const DenseCase& c = GetParam();
    TempDir dir;
    std::string path = dir.write("dense.mtx", c.text);
    testing::internal::CaptureStdout();
    DenseMatrix* m = readDenseMatrix(path.c_str());
    // Output buffered by printf reaches the capture only once stdout is flushed.
    fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(m, nullptr) << out;
    EXPECT_EQ(out, "");
    ASSERT_EQ(m->rows, c.rows);
    ASSERT_EQ(m->cols, c.cols);
    // Copies rows*cols doubles straight from the data array; the shape assertions above stop the
    // copy from reading past the array when the sizes differ.
    std::vector<double> cells(m->data, m->data + c.rows * c.cols);
    EXPECT_EQ(cells, c.columnMajor);
    delete m;
}

// Uses each case's name as the test name.
INSTANTIATE_TEST_SUITE_P(Files, DenseReaderTest, ::testing::ValuesIn(kDenseCases),
                         [](const ::testing::TestParamInfo<DenseCase>& info) { return std::string(info.param.name); });

// A missing file gets its own message; a lowercase banner and a file with no size line both get
// the invalid-file message.
TEST(ReadDenseMatrix, FailureMessages) {
    TempDir dir;
    std::string missing = dir.file("absent.mtx");
    std::string noBanner = dir.write("nobanner.mtx", "%%matrixmarket matrix coordinate real general\n1 1 0\n");
    std::string noSize = dir.write("nosize.mtx", "%%MatrixMarket matrix coordinate real general\n% c\n");
    struct Case {
        std::string path, message;
    } cases[] = {
        {missing, "No such matrix file: '" + missing + "'\n"},
        {noBanner, "Not a valid matrix market file: '" + noBanner + "'\n"},
        {noSize, "Not a valid matrix market file: '" + noSize + "'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        testing::internal::CaptureStdout();
        DenseMatrix* m = readDenseMatrix(c.path.c_str());
        fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        EXPECT_EQ(m, nullptr);
        // Frees the matrix if one was returned despite the expected null; deleting null does
        // nothing.
        delete m;
    }
}

// ---------------------------------------------------------------------------

TEST(WriteColumnVector, WritesRowCountThenColumnValues) {
    DenseMatrix dense(3, 2);
    // Values chosen to show the six-decimal fixed format: 0.1234567 becomes 0.123457, -0.0000004
    // becomes -0.000000, and 1e6 becomes 1000000.000000.
    const double values[3][2] = {{1.0, -2.5}, {0.1234567, 4.0}, {-0.0000004, 1e6}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) dense.set(i, j, values[i][j]);

    // Three stored cells, (0,0)=1.5, (0,2)=-3.0 and (2,2)=0.25; column 0 gives -3.0 in row 2 only
    // through the mirrored cell.
    int rows[] = {0, 0, 2};
    int cols[] = {0, 2, 2};
    double vals[] = {1.5, -3.0, 0.25};
    SymmCompRowMatrix symmetric(3, 3, 3, rows, cols, vals);

    struct Case {
        const char* name;
        Matrix* matrix;
        int column;
        const char* expected;
    } cases[] = {
        {"dense column 0", &dense, 0, "3\n1.000000\n0.123457\n-0.000000\n"},
        {"dense column 1", &dense, 1, "3\n-2.500000\n4.000000\n1000000.000000\n"},
        {"symmetric column 0 read through get", &symmetric, 0, "3\n1.500000\n0.000000\n-3.000000\n"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old text is longer than any expected output, so exact equality proves the file was
        // truncated rather than written over in place.
        std::string path = dir.write("column.txt", "old content that must disappear, longer than the new\n");
        testing::internal::CaptureStdout();
        int result = writeColumnVector(path.c_str(), c.matrix, c.column);
        fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(result, 1);
        EXPECT_EQ(readWholeFile(path), c.expected);
    }
}

TEST(WriteColumnVector, UnwritablePathPrintsMessageAndReturnsZero) {
    TempDir dir;
    // The parent directory does not exist, so the file cannot be opened; the writer prints a
    // message and returns 0 instead of 1.
    std::string path = dir.file("missing-directory/column.txt");
    DenseMatrix m(2, 1);
    testing::internal::CaptureStdout();
    int result = writeColumnVector(path.c_str(), &m, 0);
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Cannot open output file: '" + path + "'\n");
    EXPECT_EQ(result, 0);
}

}  // namespace
