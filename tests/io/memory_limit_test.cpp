// Files that announce more than memory can hold: under a limit of the
// address space (ulimit -v) every reader throws std::bad_alloc before it
// allocates for them, with the file closed and no message; what fits under
// the same limit still loads. Each case runs in a child process, the only
// one whose address space is limited. Also the caller's need after loading,
// which the sparse reader checks at the size line with its own.

#include <cstdio>
#include <cstdlib>
#include <new>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include "io/io.h"
#include "io/mmio.h"
#include "io_test_support.h"

namespace {

const std::string kGeneral = "%%MatrixMarket matrix coordinate real general\n";
const std::string kSymmetric = "%%MatrixMarket matrix coordinate real symmetric\n";

// Address space of the child: far less than the refused files announce, far
// more than the accepted ones need.
const rlim_t kLimit = rlim_t(1) << 30;

enum class Reader { Sparse, Dense, WholeFile, Unsymmetric };

struct LimitCase {
    const char* name;
    Reader reader;
    std::string text;
    bool fromPipe;  // the text comes through a pipe on standard input
    bool refused;   // std::bad_alloc expected; otherwise the file loads
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.name;
}

const LimitCase kCases[] = {
    // Row offsets of 4 GB and 8 GB; the row count of INT_MAX - 1 is valid.
    {"SparseBillionRows", Reader::Sparse, kSymmetric + "1000000000 1000000000 3\n1 1 1\n2 2 1\n3 3 1\n", false, true},
    {"SparseIntMaxMinusOneRows", Reader::Sparse, kGeneral + "2147483646 2 1\n1 1 1.0\n", false, true},
    // Row offsets of 400 MB fit, the four arrays a row of the build (1.6 GB) do not.
    {"SparseHundredMillionRows", Reader::Sparse, kSymmetric + "100000000 100000000 1\n1 1 1\n", false, true},
    {"SparseBillionRowsFromPipe", Reader::Sparse, kSymmetric + "1000000000 1000000000 1\n1 1 1\n", true, true},
    {"SparseMillionRowsFit", Reader::Sparse, kSymmetric + "1000000 1000000 2\n1 1 1\n1000000 1000000 2\n", false,
     false},
    // 12.8 GB and 17 GB of cells.
    {"DenseCellsBeyondLimit", Reader::Dense, kGeneral + "40000 40000 0\n", false, true},
    {"DenseIntMaxMinusOneRows", Reader::Dense, kGeneral + "2147483646 1 1\n1 1 1.0\n", false, true},
    {"DenseThousandSquareFits", Reader::Dense, kGeneral + "1000 1000 1\n1000 1000 1\n", false, false},
    // A pipe does not tell how many entries it holds: arrays of 16 GB.
    {"WholeFileBillionEntriesFromPipe", Reader::WholeFile, kGeneral + "2 2 1000000000\n1 1 1\n", true, true},
    {"WholeFileFromPipeFits", Reader::WholeFile, kGeneral + "2 2 2\n1 1 1\n2 2 2\n", true, false},
    {"UnsymmetricBillionEntriesFromPipe", Reader::Unsymmetric, kGeneral + "2 2 1000000000\n1 1 1\n", true, true},
    {"UnsymmetricFromPipeFits", Reader::Unsymmetric, kGeneral + "2 2 2\n1 1 1\n2 2 2\n", true, false},
};

// Runs the reader on path; true when it loaded the file.
bool loads(Reader reader, const std::string& path) {
    switch (reader) {
        case Reader::Sparse: {
            Matrix* m = readSparseMatrix(path.c_str());
            delete m;
            return m != nullptr;
        }
        case Reader::Dense: {
            DenseMatrix* m = readDenseMatrix(path.c_str());
            delete m;
            return m != nullptr;
        }
        case Reader::WholeFile: {
            int rows, cols, entries;
            int *rowIdx, *colIdx;
            double* values;
            typecode code;
            int result = mm_read_mtx_crd(path.c_str(), &rows, &cols, &entries, &rowIdx, &colIdx, &values, code);
            free(rowIdx);
            free(colIdx);
            free(values);
            return result == MM_SUCCESS;
        }
        case Reader::Unsymmetric: {
            int rows, cols, entries;
            int *rowIdx, *colIdx;
            double* values;
            int result = mm_read_unsymmetric_sparse(path.c_str(), &rows, &cols, &entries, &values, &rowIdx, &colIdx);
            free(rowIdx);
            free(colIdx);
            free(values);
            return result == 0;
        }
    }
    return false;
}

// Puts text on standard input through a pipe (it fits in the pipe's buffer).
bool pipeToStandardInput(const std::string& text) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    bool written = write(fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fds[1]);
    if (!written || dup2(fds[0], 0) < 0) return false;
    close(fds[0]);
    return true;
}

// Exit codes of the child: bits of what happened, or one of these.
const int kNoLimit = 100;
const int kNoInput = 101;

class MemoryLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(MemoryLimitTest, RefusesOnlyWhatCannotBeHeld) {
#if defined(TOBRIN_TEST_ADDRESS_SANITIZER)
    // The address sanitizer reserves far more address space than the limit
    // and reports a failed allocation itself instead of throwing.
    GTEST_SKIP() << "not meaningful under the address sanitizer";
#endif
    const LimitCase& c = GetParam();
    TempDir dir;
    std::string path =
        c.fromPipe ? (c.reader == Reader::WholeFile ? "stdin" : "/dev/stdin") : dir.write("big.mtx", c.text);

    // Exit code: bit 0 std::bad_alloc was thrown, bit 1 the file loaded,
    // bit 2 a request over 1 MiB, bit 3 a descriptor was left open.
    RunResult outcome = runInChild([&]() {
        if (c.fromPipe && !pipeToStandardInput(c.text)) return kNoInput;
        if (testsupport::lowerAddressSpaceLimit(kLimit) != 0) return kNoLimit;

        int descriptors = openDescriptors();
        resetLargestAllocation();
        int result = 0;
        try {
            if (loads(c.reader, path)) result |= 2;
        } catch (const std::bad_alloc&) {
            result |= 1;
        }
        if (largestAllocation() > (std::size_t(1) << 20)) result |= 4;
        if (openDescriptors() != descriptors) result |= 8;
        return result;
    });

    ASSERT_TRUE(outcome.exited) << "killed by signal " << outcome.signal;
    if (outcome.status == kNoLimit) GTEST_SKIP() << "the address space cannot be limited to 1 GiB";
    ASSERT_NE(outcome.status, kNoInput);
    EXPECT_EQ(outcome.status & 1, c.refused ? 1 : 0) << "std::bad_alloc";
    EXPECT_EQ(outcome.status & 2, c.refused ? 0 : 2) << "loaded";
    if (c.refused) {
        EXPECT_EQ(outcome.status & 4, 0) << "allocated before refusing";
    }
    EXPECT_EQ(outcome.status & 8, 0) << "a descriptor was left open";
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "");
}

INSTANTIATE_TEST_SUITE_P(Files, MemoryLimitTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

// The caller's need is asked for once, with the declared rows and columns,
// before any entry is read: a need beyond reach refuses even a file whose
// entries are malformed, as out of memory, with the file closed and no
// message; a need within reach leaves the file to the usual checks.
TEST(ReadSparseCallerNeed, IsCheckedAtTheSizeLine) {
    TempDir dir;
    const std::string good = dir.write("good.mtx", kGeneral + "3 4 2\n1 1 1.5\n3 4 2\n");
    const std::string bad = dir.write("bad.mtx", kGeneral + "3 4 2\n1 x 1.0\n2 2 zz\n");
    struct NeedCase {
        std::string path;
        double need;
        bool refused;
        bool loads;
    };
    const NeedCase cases[] = {
        {good, 0.0, false, true},
        {bad, 0.0, false, false},
        {good, 1e30, true, false},
        {bad, 1e30, true, false},
    };
    for (const NeedCase& c : cases) {
        SCOPED_TRACE(c.path + ", need " + std::to_string(c.need));
        std::vector<std::pair<int, int>> asked;
        auto need = [&](int rows, int cols) {
            asked.emplace_back(rows, cols);
            return c.need;
        };
        int descriptors = openDescriptors();
        testing::internal::CaptureStdout();
        bool refused = false;
        Matrix* m = nullptr;
        try {
            m = readSparseMatrix(c.path.c_str(), need);
        } catch (const std::bad_alloc&) {
            refused = true;
        }
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(refused, c.refused);
        EXPECT_EQ(m != nullptr, c.loads);
        if (c.refused) {
            EXPECT_EQ(out, "");
        }
        EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{3, 4}}));
        EXPECT_EQ(openDescriptors(), descriptors);
        delete m;
    }
}

}  // namespace
