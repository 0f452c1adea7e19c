// libFuzzer target for readSparseMatrix: each input is written to a temporary
// file and read; a matrix that comes back must have a sound structure, and
// std::bad_alloc (a matrix the memory cannot hold) is an accepted outcome.
//
// Run from the repository root, e.g.:
//   build-fuzz/fuzz/fuzz_read_sparse -max_total_time=30 fuzz/corpus/read_sparse

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#include <sys/resource.h>
#include <unistd.h>

#include "io/io.h"
#include "io/mmio.h"
#include "matrix/matrix.h"

namespace {

char g_path[] = "/tmp/tobrin_fuzz_read_sparse_XXXXXX";

// The address space is limited to what the process holds at the start plus
// this budget, so that the reader refuses a matrix beyond it (std::bad_alloc)
// before allocating for it.
const rlim_t kBudget = rlim_t(512) << 20;

// Files may announce any number of rows; a matrix of many rows and few
// entries is valid and only costs memory (row offsets and the work arrays of
// building, several ints per row). Up to kMaxRows rows are read. Beyond
// kRefusedRows rows the row offsets alone exceed four times the budget, so
// the reader must refuse the file, as invalid or with std::bad_alloc; those
// are read too. The matrices in between would be built at full size, which
// costs a fuzz run gigabytes: they are skipped.
const int kMaxRows = 1 << 16;
const int kRefusedRows = 1 << 29;

void removeTempFile() {
    unlink(g_path);
}

// Bytes of address space the process holds now, or 0 when unknown.
rlim_t addressSpaceInUse() {
    FILE* f = fopen("/proc/self/statm", "r");
    if (f == nullptr) return 0;
    unsigned long pages = 0;
    if (fscanf(f, "%lu", &pages) != 1) pages = 0;
    fclose(f);
    return static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

bool announcesLargeBuildableMatrix() {
    FILE* f = fopen(g_path, "r");
    if (f == nullptr) return false;
    typecode code;
    int rows = 0, cols = 0, entries = 0;
    bool large = mm_read_banner(f, code) == MM_SUCCESS &&
                 mm_read_mtx_crd_size(f, &rows, &cols, &entries) == MM_SUCCESS && rows > kMaxRows &&
                 rows <= kRefusedRows;
    fclose(f);
    return large;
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
    rlim_t inUse = addressSpaceInUse();
    struct rlimit limit;
    if (inUse == 0 || getrlimit(RLIMIT_AS, &limit) != 0) abort();
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > inUse + kBudget) {
        limit.rlim_cur = inUse + kBudget;
        if (setrlimit(RLIMIT_AS, &limit) != 0) abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = fopen(g_path, "wb");
    if (f == nullptr) abort();
    if (size > 0 && fwrite(data, 1, size, f) != size) abort();
    fclose(f);

    if (announcesLargeBuildableMatrix()) return 0;

    Matrix* m = nullptr;
    try {
        m = readSparseMatrix(g_path);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (m != nullptr) checkMatrix(m);
    delete m;
    return 0;
}
