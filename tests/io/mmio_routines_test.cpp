// The rest of the mm_ family: type code test and text, string copy, entry
// readers and the two whole-file readers.

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "io/mmio.h"
#include "io_test_support.h"

namespace {

// Copies exactly four letters into the typecode with no terminator, so each literal passed must
// hold at least four characters. Read against the expected texts, the letters stand for object,
// storage, field and symmetry, in that order.
void setCode(typecode code, const char* letters) {
    std::memcpy(code, letters, 4);
}

// ---------------------------------------------------------------------------
// Type code.

TEST(TypeCode, ValidityAndText) {
    // One row per typecode: the four letters, the exact int mm_is_valid must return, and the text
    // mm_typecode_to_str must build, or nullptr when a letter has no word. The rows show which
    // combinations are refused: pattern with array storage, real or pattern with hermitian, and
    // pattern with skew-symmetric. Pattern symmetric and integer skew-symmetric pass.
    struct Case {
        const char* letters;
        int valid;
        const char* text;  // nullptr: no text
    } cases[] = {
        {"MCRG", 1, "matrix coordinate real general"},
        {"MCRS", 1, "matrix coordinate real symmetric"},
        {"MAIK", 1, "matrix array integer skew-symmetric"},
        {"MCIH", 1, "matrix coordinate integer hermitian"},
        {"MCCH", 1, "matrix coordinate complex hermitian"},
        {"MARG", 1, "matrix array real general"},
        {"MAPG", 0, "matrix array pattern general"},
        {"MAPS", 0, "matrix array pattern symmetric"},
        {"MCRH", 0, "matrix coordinate real hermitian"},
        {"MCPH", 0, "matrix coordinate pattern hermitian"},
        {"MCPK", 0, "matrix coordinate pattern skew-symmetric"},
        {"MCPS", 1, "matrix coordinate pattern symmetric"},
        // Position 1 decides validity but is not part of the text.
        {"XCRG", 0, "matrix coordinate real general"},
        {" CRG", 0, "matrix coordinate real general"},
        {"MXRG", 1, nullptr},
        {"MCXG", 1, nullptr},
        {"MCRX", 1, nullptr},
        {"   G", 0, nullptr},
    };
    // Validity and text are checked separately for each row because they can disagree. MXRG, for
    // example, passes mm_is_valid, yet mm_typecode_to_str has no word for X and returns nullptr.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letters);
        typecode code;
        setCode(code, c.letters);
        // Compared as the exact int 1 or 0, not only for truth.
        EXPECT_EQ(mm_is_valid(code), c.valid);
        // The text comes back in a block from the C heap and is released with free below; free on
        // the nullptr rows does nothing.
        char* text = mm_typecode_to_str(code);
        if (c.text == nullptr) {
            EXPECT_EQ(text, nullptr);
        } else {
            // ASSERT ends this case before EXPECT_STREQ could read through a null pointer.
            ASSERT_NE(text, nullptr);
            EXPECT_STREQ(text, c.text);
        }
        free(text);
    }
}

TEST(TypeCode, TextOfBannerCodeIsItsFourWords) {
    TempDir dir;
    // The banner words are in mixed case, yet the expected text is all lowercase. The text is
    // therefore built from the stored letters, whatever case the file used.
    std::string path = dir.write("b.mtx", "%%MatrixMarket Matrix Coordinate Real Symmetric\n");
    FILE* f = fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    typecode code;
    // Result 0 means the banner was accepted. The file is closed before the text is built, since
    // only the typecode is needed.
    ASSERT_EQ(mm_read_banner(f, code), 0);
    fclose(f);
    char* text = mm_typecode_to_str(code);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "matrix coordinate real symmetric");
    free(text);
}

TEST(Strdup, CopiesIntoNewBlock) {
    const char* texts[] = {"", "x", "matrix coordinate real general"};
    for (const char* s : texts) {
        // mm_strdup must return a fresh block even for the empty string. A null result, or the
        // same address as the literal, fails the case, and each copy is released with free.
        char* copy = mm_strdup(s);
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, s);
        EXPECT_STREQ(copy, s);
        free(copy);
    }
}

// ---------------------------------------------------------------------------
// Entry readers.

FILE* openText(const TempDir& dir, const std::string& text) {
    // Every call rewrites the same entries.txt in the given directory and opens it for reading.
    // The caller owns the FILE, checks it for nullptr and closes it.
    return fopen(dir.write("entries.txt", text).c_str(), "r");
}

TEST(EntryReader, ReadsByFieldLetter) {
    struct Case {
        const char* name;
        const char* letters;
        const char* text;
        int result;
        int row, col;
        double real, imag;
        const char* rest;  // next word in the stream afterwards
    } cases[] = {
        {"complex", "MCCG", "1 2 3.5 -4.5 rest", 0, 1, 2, 3.5, -4.5, "rest"},
        {"complex missing imaginary part", "MCCG", "1 2 3.5", 12, 1, 2, 3.5, -9.0, ""},
        {"real", "MCRG", "3 4 1e-2\n rest", 0, 3, 4, 0.01, -9.0, "rest"},
        {"real missing value", "MCRG", "3 4", 12, 3, 4, -9.0, -9.0, ""},
        {"pattern", "MCPG", "5 6 rest", 0, 5, 6, -9.0, -9.0, "rest"},
        {"pattern missing column", "MCPG", "5", 12, 5, -9, -9.0, -9.0, ""},
        {"integer reads nothing", "MCIG", "1 2 3", 15, -9, -9, -9.0, -9.0, "1"},
        {"unknown field reads nothing", "MC?G", "1 2 3", 15, -9, -9, -9.0, -9.0, "1"},
        // Indices must fit in an int: the numbers before one that does not
        // are stored, it and the rest are not.
        {"int limits as given", "MCPG", "2147483647 -2147483648 rest", 0, INT_MAX, INT_MIN, -9.0, -9.0, "rest"},
        {"real row beyond int", "MCRG", "4294967297 2 0.5\n rest", 12, -9, -9, -9.0, -9.0, "rest"},
        {"complex column below int", "MCCG", "1 -4294967295 0.5 1.5 rest", 12, 1, -9, -9.0, -9.0, "rest"},
        {"pattern column beyond long long", "MCPG", "5 99999999999999999999 rest", 12, 5, -9, -9.0, -9.0, "rest"},
        // The last number ends at white space or the end of the input; one
        // glued to other text is not stored, and the text stays unread.
        {"real at the end of the input", "MCRG", "3 4 0.5", 0, 3, 4, 0.5, -9.0, ""},
        {"real ends in a carriage return", "MCRG", "3 4 0.5\r\nrest", 0, 3, 4, 0.5, -9.0, "rest"},
        {"real glued to text", "MCRG", "3 4 0.5x rest", 12, 3, 4, -9.0, -9.0, "x"},
        {"real glued to a sign", "MCRG", "3 4 0.5-1 rest", 12, 3, 4, -9.0, -9.0, "-1"},
        {"complex glued to text", "MCCG", "1 2 3.5 -4.5i rest", 12, 1, 2, 3.5, -9.0, "i"},
        {"pattern at the end of the input", "MCPG", "5 6", 0, 5, 6, -9.0, -9.0, ""},
        {"pattern glued to text", "MCPG", "5 6x rest", 12, 5, -9, -9.0, -9.0, "x"},
    };
    // One directory serves all cases, and openText overwrites its file for each case.
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FILE* f = openText(dir, c.text);
        ASSERT_NE(f, nullptr);
        typecode code;
        setCode(code, c.letters);
        // -9 marks an output the reader never wrote. For example, the pattern case with text "5"
        // leaves col at -9, because reading stops after the row.
        int row = -9, col = -9;
        double real = -9.0, imag = -9.0;
        // The outputs are checked whatever the result, so partial writes on failure are part of
        // what the cases fix.
        EXPECT_EQ(mm_read_mtx_crd_entry(f, &row, &col, &real, &imag, code), c.result);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(col, c.col);
        // Doubles are compared exactly, so each case relies on the parsed text and the literal
        // giving the same double.
        EXPECT_EQ(real, c.real);
        EXPECT_EQ(imag, c.imag);
        // The next word shows where the reader left the stream. Glued text such as "x" or "-1" is
        // still there. An index too large for an int is consumed together with the rest of its
        // entry, so "rest" comes next. rest stays empty when fscanf finds nothing.
        char rest[16] = "";
        if (fscanf(f, "%15s", rest) != 1) rest[0] = '\0';
        EXPECT_STREQ(rest, c.rest);
        fclose(f);
    }
}

// mm_read_mtx_crd_data reads the given count of entries in file order, and entry k goes to rows[k]
// and cols[k]. For complex fields, values holds each pair at 2k and 2k+1. Reading stops at the
// first entry the entry reader refuses and returns that result. Earlier entries stay in place, and
// so does any index already read of the failing entry, as the short-entry row shows: rows {1, 2}
// with values {1.0, -9}.
TEST(DataReader, FillsArraysInFileOrder) {
    struct Case {
        const char* name;
        const char* letters;
        const char* text;
        int entries;
        int result;
        std::vector<int> rows, cols;
        std::vector<double> values;  // all four slots, -9 untouched
    } cases[] = {
        {"real", "MCRG", "1 2 0.5\n3 1 -1\n", 2, 0, {1, 3, -9, -9}, {2, 1, -9, -9}, {0.5, -1.0, -9, -9}},
        {"complex interleaved",
         "MCCG",
         "1 2 0.5 1.5\n2 2 3 4\n",
         2,
         0,
         {1, 2, -9, -9},
         {2, 2, -9, -9},
         {0.5, 1.5, 3.0, 4.0}},
        {"pattern leaves values", "MCPS", "2 1\n4 4\n", 2, 0, {2, 4, -9, -9}, {1, 4, -9, -9}, {-9, -9, -9, -9}},
        {"stops at short entry", "MCRG", "1 1 1.0\n2 2\n", 3, 12, {1, 2, -9, -9}, {1, 2, -9, -9}, {1.0, -9, -9, -9}},
        {"integer reads nothing", "MCIG", "1 1 1\n", 1, 15, {-9, -9, -9, -9}, {-9, -9, -9, -9}, {-9, -9, -9, -9}},
        {"no entries", "MCRG", "", 0, 0, {-9, -9, -9, -9}, {-9, -9, -9, -9}, {-9, -9, -9, -9}},
        {"stops at value glued to text",
         "MCRG",
         "1 1 1.0\n2 2 2.0x\n3 3 3.0\n",
         3,
         12,
         {1, 2, -9, -9},
         {1, 2, -9, -9},
         {1.0, -9, -9, -9}},
        {"stops at index beyond int",
         "MCRG",
         "1 1 1.0\n4294967298 2 2.0\n3 3 3.0\n",
         3,
         12,
         {1, -9, -9, -9},
         {1, -9, -9, -9},
         {1.0, -9, -9, -9}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FILE* f = openText(dir, c.text);
        ASSERT_NE(f, nullptr);
        typecode code;
        setCode(code, c.letters);
        // Each array gets four slots preset to -9. The comparison then catches both missing writes
        // and writes beyond the entries the call was given.
        std::vector<int> rows(4, -9), cols(4, -9);
        std::vector<double> values(4, -9.0);
        // Both dimension arguments are 100, and every case's indices lie within them. Only the
        // entry count comes from the case.
        EXPECT_EQ(mm_read_mtx_crd_data(f, 100, 100, c.entries, rows.data(), cols.data(), values.data(), code),
                  c.result);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(cols, c.cols);
        EXPECT_EQ(values, c.values);
        fclose(f);
    }
}

// ---------------------------------------------------------------------------
// Whole coordinate file into arrays.

struct CrdResult {
    // The -1 defaults are passed in as the starting values of the size outputs. A case expecting 0
    // therefore shows the routine wrote them.
    int result = -1;
    int rows = -1, cols = -1, entries = -1;
    std::vector<int> rowIdx, colIdx;
    std::vector<double> values;
    bool valuesNull = true;
    // True only when both index pointers came back null.
    bool indicesNull = true;
    // The typecode as the routine left it, '?' where nothing was written.
    std::string letters;
};

CrdResult readCrd(const char* path) {
    CrdResult r;
    // Each array pointer starts at the address 0x1, which no allocation returns. After the call
    // this shows whether the routine set a block, set nullptr or left the pointer alone.
    int* ri = reinterpret_cast<int*>(0x1);
    int* ci = reinterpret_cast<int*>(0x1);
    double* v = reinterpret_cast<double*>(0x1);
    // The typecode starts as four '?', so letters shows which positions the routine wrote.
    typecode code = {'?', '?', '?', '?'};
    // On success the routine hands out heap blocks for both index arrays and, unless the field is
    // pattern, for the values. readCrd owns these blocks and frees them.
    r.result = mm_read_mtx_crd(path, &r.rows, &r.cols, &r.entries, &ri, &ci, &v, code);
    r.letters.assign(code, 4);
    r.indicesNull = (ri == nullptr && ci == nullptr);
    r.valuesNull = (v == nullptr);
    // Contents are copied only on success; after a failure the arrays may be null or hold fewer
    // entries than the count.
    if (r.result == 0) {
        r.rowIdx.assign(ri, ri + r.entries);
        r.colIdx.assign(ci, ci + r.entries);
        if (v != nullptr) {
            // Complex values come as real and imaginary pairs, so the length doubles: one complex
            // entry gives n = 2 and the values {1.5, -2.0}.
            int n = (code[2] == 'C') ? 2 * r.entries : r.entries;
            r.values.assign(v, v + n);
        }
    }
    // Pointers the routine never set keep the marker and are not freed.
    if (ri != reinterpret_cast<int*>(0x1)) free(ri);
    if (ci != reinterpret_cast<int*>(0x1)) free(ci);
    if (v != reinterpret_cast<double*>(0x1)) free(v);
    return r;
}

// The rows also show what is handed out on failure. When the type, or the size line itself, is
// refused, the sizes come back 0 and all three pointers null. A size line whose entry count is
// refused keeps its three numbers, such as 1 1 -4, with null pointers. A failure while reading
// entries keeps the sizes and still returns the allocated arrays, which readCrd frees. Symmetric
// files are read as stored, with no mirrored entries.
TEST(ReadCrd, ReadsWholeCoordinateFiles) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string text;
        int result;
        int rows, cols, entries;
        std::vector<int> rowIdx, colIdx;
        std::vector<double> values;
        bool valuesNull;
        bool indicesNull;
    } cases[] = {
        {"real symmetric as stored",
         "%%MatrixMarket matrix coordinate real symmetric\n% c\n3 3 2\n3 1 0.5\n2 2 1\n",
         0,
         3,
         3,
         2,
         {3, 2},
         {1, 2},
         {0.5, 1.0},
         false,
         false},
        {"complex",
         "%%MatrixMarket matrix coordinate complex general\n2 2 1\n2 1 1.5 -2\n",
         0,
         2,
         2,
         1,
         {2},
         {1},
         {1.5, -2.0},
         false,
         false},
        {"pattern has no values",
         "%%MatrixMarket matrix coordinate pattern general\n2 2 2\n1 2\n2 1\n",
         0,
         2,
         2,
         2,
         {1, 2},
         {2, 1},
         {},
         true,
         false},
        {"no entries", "%%MatrixMarket matrix coordinate real general\n5 4 0\n", 0, 5, 4, 0, {}, {}, {}, false, false},
        {"array file",
         "%%MatrixMarket matrix array real general\n2 2\n1\n2\n3\n4\n",
         15,
         0,
         0,
         0,
         {},
         {},
         {},
         true,
         true},
        {"invalid combination",
         "%%MatrixMarket matrix coordinate real hermitian\n1 1 0\n",
         15,
         0,
         0,
         0,
         {},
         {},
         {},
         true,
         true},
        {"integer hands out nothing",
         "%%MatrixMarket matrix coordinate integer general\n2 2 1\n1 1 3\n",
         15,
         0,
         0,
         0,
         {},
         {},
         {},
         true,
         true},
        {"banner result passed on",
         "%%MatrixMarket matrix coordinate real symetric\n1 1 0\n",
         15,
         0,
         0,
         0,
         {},
         {},
         {},
         true,
         true},
        {"no banner", "%%matrixmarket matrix coordinate real general\n1 1 0\n", 14, 0, 0, 0, {}, {}, {}, true, true},
        {"empty", "", 12, 0, 0, 0, {}, {}, {}, true, true},
        {"no size", "%%MatrixMarket matrix coordinate real general\n% c\n", 12, 0, 0, 0, {}, {}, {}, true, true},
        {"negative entries",
         "%%MatrixMarket matrix coordinate real general\n1 1 -4\n",
         12,
         1,
         1,
         -4,
         {},
         {},
         {},
         true,
         true},
        {"more entries than the file holds",
         "%%MatrixMarket matrix coordinate real general\n2 2 2000000000\n1 1 1\n",
         12,
         2,
         2,
         2000000000,
         {},
         {},
         {},
         true,
         true},
        {"short entry",
         "%%MatrixMarket matrix coordinate real general\n2 2 2\n1 1 1.0\n2 2\n",
         12,
         2,
         2,
         2,
         {},
         {},
         {},
         false,
         false},
        {"size beyond int",
         "%%MatrixMarket matrix coordinate real general\n4294967298 4294967298 1\n1 1 1\n",
         12,
         0,
         0,
         0,
         {},
         {},
         {},
         true,
         true},
        {"last value glued to a NUL",
         "%%MatrixMarket matrix coordinate real general\n2 2 2\n1 1 1.0\n2 2 0.5" + std::string(1, '\0'),
         12,
         2,
         2,
         2,
         {},
         {},
         {},
         false,
         false},
        {"last pattern entry glued to text",
         "%%MatrixMarket matrix coordinate pattern general\n2 2 2\n1 2\n2 1x\n",
         12,
         2,
         2,
         2,
         {},
         {},
         {},
         true,
         false},
        {"index beyond int",
         "%%MatrixMarket matrix coordinate pattern general\n2 2 1\n4294967297 1\n",
         12,
         2,
         2,
         1,
         {},
         {},
         {},
         true,
         false},
    };
    // Each case rewrites crd.mtx in the one directory before reading it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.write("crd.mtx", c.text);
        CrdResult r = readCrd(path.c_str());
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.rows, c.rows);
        EXPECT_EQ(r.cols, c.cols);
        EXPECT_EQ(r.entries, c.entries);
        EXPECT_EQ(r.valuesNull, c.valuesNull);
        EXPECT_EQ(r.indicesNull, c.indicesNull);
        // Contents are compared only for successful reads; for failures, the pointer checks above
        // are all that is tested.
        if (c.result == 0) {
            EXPECT_EQ(r.rowIdx, c.rowIdx);
            EXPECT_EQ(r.colIdx, c.colIdx);
            EXPECT_EQ(r.values, c.values);
        }
    }
}

TEST(ReadCrd, MissingFileGives11) {
    TempDir dir;
    // Even when the file cannot be opened (result 11), both index pointers and the value pointer
    // are set from the 0x1 marker to nullptr.
    CrdResult r = readCrd(dir.file("absent.mtx").c_str());
    EXPECT_EQ(r.result, 11);
    EXPECT_TRUE(r.indicesNull);
    EXPECT_TRUE(r.valuesNull);
}

// Reading "stdin" takes standard input and leaves it open: the text after
// the entries is still there to read.
TEST(ReadCrd, StdinIsReadAndLeftOpen) {
    TempDir dir;
    std::string path =
        dir.write("in.mtx", "%%MatrixMarket matrix coordinate real general\n2 2 2\n1 2 0.5\n2 1 0.25\nafter\n");
    // Each failing step returns its own status from 10 to 14, so a nonzero status names the step
    // that went wrong.
    RunResult outcome = runInChild([&]() {
        int fd = open(path.c_str(), O_RDONLY);
        // dup2 puts the file on descriptor 0, which is what stdin reads from.
        if (fd < 0 || dup2(fd, 0) < 0) return 10;
        close(fd);
        CrdResult r = readCrd("stdin");
        if (r.result != 0) return 11;
        if (r.rowIdx != std::vector<int>{1, 2} || r.colIdx != std::vector<int>{2, 1}) return 12;
        if (r.values != std::vector<double>{0.5, 0.25}) return 13;
        char word[16] = "";
        // "after" must still be readable through stdin. This shows the routine neither closed
        // stdin nor read past the two entries.
        if (fscanf(stdin, "%15s", word) != 1 || std::string(word) != "after") return 14;
        return 0;
    });
    // The body must end by returning rather than by a signal, whose number is printed if it did
    // not.
    ASSERT_TRUE(outcome.exited) << "signal " << outcome.signal;
    EXPECT_EQ(outcome.status, 0);
}

// ---------------------------------------------------------------------------
// Whole real coordinate file, indices from 0.

TEST(ReadUnsymmetricSparse, ReadsOrReportsWithItsMessages) {
    // mm_read_unsymmetric_sparse hands back indices minus one, so the entry 3 1 0.5 arrives as row
    // 2, column 0; symmetric files are read as stored. Every failure returns -1, with the sizes at
    // -1 and all three pointers set to nullptr. A failure prints at most one message. The banner
    // message goes to stdout with the path, and the type and size messages go to stderr. A missing
    // file or a bad entry prints nothing.
    TempDir dir;
    struct Case {
        const char* name;
        std::string text;  // nullptr-like: empty name means missing file
        bool missing;
        int result;
        int rows, cols, entries;
        std::vector<int> rowIdx, colIdx;
        std::vector<double> values;
        std::string out, err;  // "%s" stands for the path
    } cases[] = {
        {"symmetric read as stored",
         "%%MatrixMarket matrix coordinate real symmetric\n3 3 2\n3 1 0.5\n2 2 1\n",
         false,
         0,
         3,
         3,
         2,
         {2, 1},
         {0, 1},
         {0.5, 1.0},
         "",
         ""},
        {"general",
         "%%MatrixMarket matrix coordinate real general\n% c\n2 3 1\n2 3 -1e3\n",
         false,
         0,
         2,
         3,
         1,
         {1},
         {2},
         {-1000.0},
         "",
         ""},
        {"missing file", "", true, -1, -1, -1, -1, {}, {}, {}, "", ""},
        {"bad banner",
         "%%MatrixMarket matrix coordinate real\n",
         false,
         -1,
         -1,
         -1,
         -1,
         {},
         {},
         {},
         "mm_read_unsymetric: Could not process Matrix Market banner  in file [%s]\n",
         ""},
        {"pattern",
         "%%MatrixMarket matrix coordinate pattern general\n1 1 1\n1 1\n",
         false,
         -1,
         -1,
         -1,
         -1,
         {},
         {},
         {},
         "",
         "Sorry, this application does not support Market Market type: [matrix coordinate pattern general]\n"},
        {"array",
         "%%MatrixMarket matrix array real general\n1 1\n1\n",
         false,
         -1,
         -1,
         -1,
         -1,
         {},
         {},
         {},
         "",
         "Sorry, this application does not support Market Market type: [matrix array real general]\n"},
        {"no size",
         "%%MatrixMarket matrix coordinate real general\n",
         false,
         -1,
         -1,
         -1,
         -1,
         {},
         {},
         {},
         "",
         "read_unsymmetric_sparse(): could not parse matrix size.\n"},
        {"negative size",
         "%%MatrixMarket matrix coordinate real general\n-1 1 0\n",
         false,
         -1,
         -1,
         -1,
         -1,
         {},
         {},
         {},
         "",
         "read_unsymmetric_sparse(): could not parse matrix size.\n"},
        {"more entries than the file holds",
         "%%MatrixMarket matrix coordinate real general\n1 1 2000000000\n1 1 1\n",
         false,
         -1,
         -1,
         -1,
         -1,
         {},
         {},
         {},
         "",
         "read_unsymmetric_sparse(): could not parse matrix size.\n"},
        {"short entry",
         "%%MatrixMarket matrix coordinate real general\n2 2 2\n1 1 1\n2 2\n",
         false,
         -1,
         -1,
         -1,
         -1,
         {},
         {},
         {},
         "",
         ""},
        {"index past the end",
         "%%MatrixMarket matrix coordinate real general\n2 2 1\n3 1 1\n",
         false,
         -1,
         -1,
         -1,
         -1,
         {},
         {},
         {},
         "",
         ""},
        {"size beyond int",
         "%%MatrixMarket matrix coordinate real general\n4294967298 2 1\n1 1 1\n",
         false,
         -1,
         -1,
         -1,
         -1,
         {},
         {},
         {},
         "",
         "read_unsymmetric_sparse(): could not parse matrix size.\n"},
        {"last value glued to text",
         "%%MatrixMarket matrix coordinate real general\n2 2 2\n1 1 1\n2 2 2x5\n",
         false,
         -1,
         -1,
         -1,
         -1,
         {},
         {},
         {},
         "",
         ""},
        {"index beyond int",
         "%%MatrixMarket matrix coordinate real general\n2 2 1\n4294967298 1 1\n",
         false,
         -1,
         -1,
         -1,
         -1,
         {},
         {},
         {},
         "",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = c.missing ? dir.file("absent.mtx") : dir.write("u.mtx", c.text);
        int rows = -1, cols = -1, entries = -1;
        // The 0x1 markers show that the routine itself sets each pointer to nullptr on failure.
        double* values = reinterpret_cast<double*>(0x1);
        int* ri = reinterpret_cast<int*>(0x1);
        int* ci = reinterpret_cast<int*>(0x1);
        // Both streams are captured around this call only, so each message is matched exactly.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        int result = mm_read_unsymmetric_sparse(path.c_str(), &rows, &cols, &entries, &values, &ri, &ci);
        // Flushing before capture ends makes text still held in the C stdio buffers land in the
        // captured strings.
        fflush(stdout);
        fflush(stderr);
        std::string err = testing::internal::GetCapturedStderr();
        std::string out = testing::internal::GetCapturedStdout();

        // fill puts the path in place of the first "%s" in an expected message; a text without one
        // is returned unchanged.
        auto fill = [&](std::string text) {
            std::size_t at = text.find("%s");
            if (at != std::string::npos) text.replace(at, 2, path);
            return text;
        };
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(out, fill(c.out));
        EXPECT_EQ(err, fill(c.err));
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(cols, c.cols);
        EXPECT_EQ(entries, c.entries);
        // On success the caller owns the three arrays, each of length entries, and frees them.
        if (result == 0) {
            EXPECT_EQ(std::vector<int>(ri, ri + entries), c.rowIdx);
            EXPECT_EQ(std::vector<int>(ci, ci + entries), c.colIdx);
            EXPECT_EQ(std::vector<double>(values, values + entries), c.values);
            free(values);
            free(ri);
            free(ci);
        } else {
            EXPECT_EQ(values, nullptr);
            EXPECT_EQ(ri, nullptr);
            EXPECT_EQ(ci, nullptr);
        }
    }
}

}  // namespace
