// The product (H * H^T) * H in one fixed summation order: the plain loops,
// and the fast form that runs the same sums for several rows at once, one
// row per vector lane.

#include "matrix/gram_product.h"

#include <cassert>
#include <cstring>
#include <vector>

void gramProductReference(const DenseMatrix* H, DenseMatrix* out) {
    assert(out != H && out->rows == H->rows && out->cols == H->cols);
    std::size_t n = static_cast<std::size_t>(H->rows);
    std::size_t k = static_cast<std::size_t>(H->cols);
    const double* h = H->data;
    double* o = out->data;
    for (std::size_t i = 0; i < n; i++) {
        for (std::size_t c = 0; c < k; c++) {
            o[i + c * n] = 0.0;
        }
        for (std::size_t j = 0; j < n; j++) {
            double g = 0.0;
            for (std::size_t l = 0; l < k; l++) {
                g = g + h[i + l * n] * h[j + l * n];
            }
            for (std::size_t c = 0; c < k; c++) {
                o[i + c * n] = o[i + c * n] + g * h[j + c * n];
            }
        }
    }
}

namespace {

// The fast form. Rows i of the result live in vector lanes, one row per
// lane: a block of rows holds its H(i, l) in k vectors per W rows and its
// out(i, c) in k accumulators per W rows. For each j in ascending order,
// g(i, j) is summed over l in a vector (the H(j, l) are broadcast from a
// row-major copy of H, so the k values of row j are contiguous and serve
// both sums) and g(i, j) * H(j, c) is added to accumulator c. Every lane
// runs exactly the scalar loops of gramProductReference for its own row, so
// the bits depend neither on W nor on how rows are grouped. Lanes past the
// last row (a padded last block) compute values that are never written back.

typedef double V2 __attribute__((vector_size(16)));
typedef double V4 __attribute__((vector_size(32)));
typedef double V8 __attribute__((vector_size(64)));

#define GRAM_INLINE inline __attribute__((always_inline))

// Vectors per block. Two: their g sums are independent chains that share
// the broadcast H(j, l), which measured 5 to 20 % faster than one.
constexpr int kBlockVectors = 2;

template <class V>
constexpr std::size_t kLanes = sizeof(V) / sizeof(double);

template <class V>
constexpr std::size_t kBlockRows = kBlockVectors* kLanes<V>;

// What a block of rows reads and writes. Row r of the block has H(i, l) at
// hi[r + l * hiStride] and out(i, c) at out[r + c * outStride].
struct Block {
    const double* hi;
    std::size_t hiStride;
    double* out;
    std::size_t outStride;
};

// One block with K = k known at compile time, so that its H values and
// accumulators can stay in registers.
template <class V, int K>
GRAM_INLINE void blockFixed(const Block& b, const double* hrow, std::size_t n) {
    constexpr int M = kBlockVectors;
    constexpr std::size_t W = kLanes<V>;
    V hi[M][K];
    V acc[M][K];
#pragma GCC unroll 16
    for (int l = 0; l < K; l++) {
#pragma GCC unroll 4
        for (int m = 0; m < M; m++) {
            std::memcpy(&hi[m][l], b.hi + m * W + l * b.hiStride, sizeof(V));
            acc[m][l] = V{};
        }
    }
    const V zero = V{};
    const double* hj = hrow;
    for (std::size_t j = 0; j < n; j++, hj += K) {
        V g[M];
#pragma GCC unroll 4
        for (int m = 0; m < M; m++) {
            g[m] = zero + hi[m][0] * hj[0];
        }
#pragma GCC unroll 16
        for (int l = 1; l < K; l++) {
#pragma GCC unroll 4
            for (int m = 0; m < M; m++) {
                g[m] = g[m] + hi[m][l] * hj[l];
            }
        }
#pragma GCC unroll 16
        for (int c = 0; c < K; c++) {
#pragma GCC unroll 4
            for (int m = 0; m < M; m++) {
                acc[m][c] = acc[m][c] + g[m] * hj[c];
            }
        }
    }
#pragma GCC unroll 16
    for (int c = 0; c < K; c++) {
#pragma GCC unroll 4
        for (int m = 0; m < M; m++) {
            std::memcpy(b.out + m * W + c * b.outStride, &acc[m][c], sizeof(V));
        }
    }
}

// The same for any k, with the H values and accumulators in memory (accBuf:
// k * kBlockRows<V> doubles).
template <class V>
GRAM_INLINE void blockAnyK(const Block& b, const double* hrow, std::size_t n, std::size_t k,
                           double* accBuf) {
    constexpr int M = kBlockVectors;
    constexpr std::size_t W = kLanes<V>;
    constexpr std::size_t R = kBlockRows<V>;
    const V zero = V{};
    for (std::size_t p = 0; p < k * M; p++) {
        std::memcpy(accBuf + p * W, &zero, sizeof(V));
    }
    const double* hj = hrow;
    for (std::size_t j = 0; j < n; j++, hj += k) {
        V g[M];
        V x;
        for (int m = 0; m < M; m++) {
            std::memcpy(&x, b.hi + m * W, sizeof(V));
            g[m] = zero + x * hj[0];
        }
        for (std::size_t l = 1; l < k; l++) {
            for (int m = 0; m < M; m++) {
                std::memcpy(&x, b.hi + m * W + l * b.hiStride, sizeof(V));
                g[m] = g[m] + x * hj[l];
            }
        }
        for (std::size_t c = 0; c < k; c++) {
            for (int m = 0; m < M; m++) {
                std::memcpy(&x, accBuf + m * W + c * R, sizeof(V));
                x = x + g[m] * hj[c];
                std::memcpy(accBuf + m * W + c * R, &x, sizeof(V));
            }
        }
    }
    for (std::size_t c = 0; c < k; c++) {
        std::memcpy(b.out + c * b.outStride, accBuf + c * R, R * sizeof(double));
    }
}

// Largest k with a compile-time version.
constexpr std::size_t kMaxFixedK = 16;

template <class V>
GRAM_INLINE void blockRows(const Block& b, const double* hrow, std::size_t n, std::size_t k,
                           double* accBuf) {
    switch (k) {
#define GRAM_CASE(K)                  \
    case K:                           \
        blockFixed<V, K>(b, hrow, n); \
        break;
        GRAM_CASE(1)
        GRAM_CASE(2) GRAM_CASE(3) GRAM_CASE(4) GRAM_CASE(5) GRAM_CASE(6) GRAM_CASE(7) GRAM_CASE(8)
            GRAM_CASE(9) GRAM_CASE(10) GRAM_CASE(11) GRAM_CASE(12) GRAM_CASE(13) GRAM_CASE(14)
                GRAM_CASE(15) GRAM_CASE(16)
#undef GRAM_CASE
                    default : blockAnyK<V>(b, hrow, n, k, accBuf);
        break;
    }
}

// What a tile works on: H (column-major, n x k), its row-major copy, the
// tile's rows [first, last) and the result.
struct TileArgs {
    const double* hcol;
    const double* hrow;
    std::size_t n;
    std::size_t k;
    std::size_t first;
    std::size_t last;
    double* out;
    // Work space of this tile, made with the product so that a tile never
    // allocates: accumulators for k above kMaxFixedK (k * 16 doubles), and
    // the padded copies of a short last block (2 * k * 16 doubles).
    double* accBuf;
    double* padBuf;
};

// Rows [first, last) in full blocks; a last block of fewer rows goes through
// zero-padded copies of its rows.
template <class V>
GRAM_INLINE void runTile(const TileArgs& a) {
    constexpr std::size_t R = kBlockRows<V>;
    std::size_t i = a.first;
    for (; i + R <= a.last; i += R) {
        Block b = {a.hcol + i, a.n, a.out + i, a.n};
        blockRows<V>(b, a.hrow, a.n, a.k, a.accBuf);
    }
    if (i < a.last) {
        std::size_t rows = a.last - i;
        double* hi = a.padBuf;
        double* out = a.padBuf + a.k * R;
        std::memset(hi, 0, a.k * R * sizeof(double));
        for (std::size_t l = 0; l < a.k; l++) {
            std::memcpy(hi + l * R, a.hcol + i + l * a.n, rows * sizeof(double));
        }
        Block b = {hi, R, out, R};
        blockRows<V>(b, a.hrow, a.n, a.k, a.accBuf);
        for (std::size_t c = 0; c < a.k; c++) {
            std::memcpy(a.out + i + c * a.n, out + c * R, rows * sizeof(double));
        }
    }
}

typedef void (*TileFunction)(const TileArgs&);

#if defined(__x86_64__) || defined(__i386__)
#define GRAM_X86 1
__attribute__((target("avx512f"))) void tileAvx512(const TileArgs& a) {
    runTile<V8>(a);
}

__attribute__((target("avx2"))) void tileAvx2(const TileArgs& a) {
    runTile<V4>(a);
}
#endif

void tilePortable(const TileArgs& a) {
    runTile<V2>(a);
}

TileFunction tileFunctionFor(GramKernel kernel) {
    switch (kernel) {
#ifdef GRAM_X86
        case GramKernel::Avx512:
            return tileAvx512;
        case GramKernel::Avx2:
            return tileAvx2;
#endif
        default:
            return tilePortable;
    }
}

// Multiply-adds (rows * n * k) a tile aims at: about 30 microseconds of
// work on one thread with the widest kernel, so that handing a tile to a
// thread costs little and several threads can share one product. With 8
// threads sharing one product (n = 500 to 5000, k = 10), tiles of 0.5 to 4
// million were within noise of each other from n = 2000 on; the smaller
// ones did better below.
const double kTileWork = 1.0e6;

// Rows of the widest block.
constexpr std::size_t kMaxBlockRows = kBlockRows<V8>;

// Tile heights are a multiple of this, so that every tile but the last is
// made of full blocks for every kernel.
const int kTileAlignment = static_cast<int>(kMaxBlockRows);

}  // namespace

bool gramKernelSupported(GramKernel kernel) {
    switch (kernel) {
#ifdef GRAM_X86
        case GramKernel::Avx512:
            return __builtin_cpu_supports("avx512f");
        case GramKernel::Avx2:
            return __builtin_cpu_supports("avx2");
#endif
        case GramKernel::Portable:
            return true;
        default:
            return false;
    }
}

GramKernel gramKernelBest() {
    for (GramKernel kernel : {GramKernel::Avx512, GramKernel::Avx2}) {
        if (gramKernelSupported(kernel)) {
            return kernel;
        }
    }
    return GramKernel::Portable;
}

struct GramProduct::Impl {
    int n;
    int k;
    TileFunction tile;
    int tileRows;
    int tiles;
    std::vector<double> hrow;  // H row-major: H(j, l) at hrow[j * k + l]
    // Per tile, k * kMaxBlockRows accumulators when k > kMaxFixedK.
    std::vector<double> accBufs;
    // For the one tile that ends in a short block: 2 * k * kMaxBlockRows.
    std::vector<double> padBuf;
    const DenseMatrix* H = nullptr;
};

GramProduct::GramProduct(int n, int k) : GramProduct(n, k, gramKernelBest()) {}

GramProduct::GramProduct(int n, int k, GramKernel kernel) : impl_(new Impl) {
    assert(n >= 0 && k >= 0);
    assert(gramKernelSupported(kernel));
    impl_->n = n;
    impl_->k = k;
    impl_->tile = tileFunctionFor(kernel);
    double perRow = static_cast<double>(n) * static_cast<double>(k);
    double rows = perRow > 0.0 ? kTileWork / perRow : static_cast<double>(n);
    int tileRows = rows < n ? static_cast<int>(rows) : n;
    tileRows = (tileRows + kTileAlignment - 1) / kTileAlignment * kTileAlignment;
    if (tileRows < kTileAlignment) {
        tileRows = kTileAlignment;
    }
    impl_->tileRows = tileRows;
    impl_->tiles = n > 0 ? (n + tileRows - 1) / tileRows : 1;
    impl_->hrow.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(k));
    std::size_t blockValues = static_cast<std::size_t>(k) * kMaxBlockRows;
    if (static_cast<std::size_t>(k) > kMaxFixedK) {
        impl_->accBufs.resize(static_cast<std::size_t>(impl_->tiles) * blockValues);
    }
    impl_->padBuf.resize(2 * blockValues);
}

GramProduct::~GramProduct() = default;

void GramProduct::load(const DenseMatrix* H) {
    assert(H->rows == impl_->n && H->cols == impl_->k);
    std::size_t n = static_cast<std::size_t>(impl_->n);
    std::size_t k = static_cast<std::size_t>(impl_->k);
    for (std::size_t j = 0; j < n; j++) {
        for (std::size_t l = 0; l < k; l++) {
            impl_->hrow[j * k + l] = H->data[j + l * n];
        }
    }
    impl_->H = H;
}

int GramProduct::tileCount() const {
    return impl_->tiles;
}

void GramProduct::computeTile(int t, DenseMatrix* out) const {
    assert(impl_->H != nullptr && out != impl_->H);
    assert(out->rows == impl_->n && out->cols == impl_->k);
    assert(t >= 0 && t < impl_->tiles);
    std::size_t first = static_cast<std::size_t>(t) * static_cast<std::size_t>(impl_->tileRows);
    std::size_t last = first + static_cast<std::size_t>(impl_->tileRows);
    std::size_t n = static_cast<std::size_t>(impl_->n);
    if (last > n) {
        last = n;
    }
    if (first >= last || impl_->k == 0) {
        return;
    }
    std::size_t k = static_cast<std::size_t>(impl_->k);
    double* accBuf = impl_->accBufs.empty()
                         ? nullptr
                         : impl_->accBufs.data() + static_cast<std::size_t>(t) * k * kMaxBlockRows;
    TileArgs a = {impl_->H->data, impl_->hrow.data(),  n, k, first, last, out->data,
                  accBuf,         impl_->padBuf.data()};
    impl_->tile(a);
}

void GramProduct::compute(const DenseMatrix* H, DenseMatrix* out) {
    load(H);
    for (int t = 0; t < impl_->tiles; t++) {
        computeTile(t, out);
    }
}
