// libFuzzer target for readSparseMatrix: each input is written to a temporary
// file and read; a matrix that comes back must have a sound structure.
//
// Run from the repository root, e.g.:
//   build-fuzz/fuzz/fuzz_read_sparse -max_total_time=30 fuzz/corpus/read_sparse

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include "io/io.h"
#include "io/mmio.h"
#include "matrix/matrix.h"

namespace {

char g_path[] = "/tmp/tobrin_fuzz_read_sparse_XXXXXX";

// Files may announce any number of rows and columns; a large matrix with few
// entries is valid and only costs memory (one row offset per row). Such
// inputs are skipped, so that the fuzzer hunts parsing faults rather than
// allocation sizes that a file may legitimately ask for.
const int kMaxDimension = 1 << 16;

void removeTempFile() { unlink(g_path); }

bool announcesHugeMatrix() {
    FILE* f = fopen(g_path, "r");
    if (f == nullptr) return false;
    typecode code;
    int rows = 0, cols = 0, entries = 0;
    bool huge = mm_read_banner(f, code) == MM_SUCCESS &&
                mm_read_mtx_crd_size(f, &rows, &cols, &entries) == MM_SUCCESS &&
                (rows > kMaxDimension || cols > kMaxDimension);
    fclose(f);
    return huge;
}

// Structure every matrix from the reader must have.
void checkMatrix(Matrix* m) {
    CompRowMatrix* s = dynamic_cast<CompRowMatrix*>(m);
    if (s == nullptr || s->rows < 0 || s->cols < 0 || s->nnz < 0) abort();
    bool symmetric = dynamic_cast<SymmCompRowMatrix*>(m) != nullptr;
    if (s->rowptr[0] != 0 || s->rowptr[s->rows] != s->nnz) abort();
    volatile double sink = 0.0;
    for (int r = 0; r < s->rows; ++r) {
        if (s->rowptr[r] > s->rowptr[r + 1]) abort();
        for (int p = s->rowptr[r]; p < s->rowptr[r + 1]; ++p) {
            int c = s->colind[p];
            if (c < 0 || c >= s->cols) abort();
            if (p > s->rowptr[r] && s->colind[p - 1] >= c) abort();
            if (symmetric && c < r) abort();
            if (s->getIndex(r, c) != p) abort();
            sink = sink + s->values[p];
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    int fd = mkstemp(g_path);
    if (fd < 0) abort();
    close(fd);
    atexit(removeTempFile);
    // The reader's messages go to standard output; keep them out of the log.
    if (freopen("/dev/null", "w", stdout) == nullptr) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = fopen(g_path, "wb");
    if (f == nullptr) abort();
    if (size > 0 && fwrite(data, 1, size, f) != size) abort();
    fclose(f);

    if (announcesHugeMatrix()) return 0;

    Matrix* m = readSparseMatrix(g_path);
    if (m != nullptr) checkMatrix(m);
    delete m;
    return 0;
}
