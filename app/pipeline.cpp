#include "app/pipeline.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "app/identifiers.h"
#include "app/naming.h"
#include "app/output_file.h"
#include "app/tobrin.h"
#include "io/io.h"
#include "matrix/memory_room.h"
#include "matrix/util.h"

namespace {

// True when the option was not given or its text fits an int.
bool fitsInt(const char* orig) {
    return orig == nullptr || cmdline_parser_fits_int(orig);
}

// Refuses an integer option whose text lies beyond int, naming the range the
// option accepts. Returns 1.
int refuseBeyondInt(const char* name, const char* orig, int low) {
    fprintf(stderr,
            "Invalid value for --%s: %s (must be a whole number from %d to %d). Aborting.\n", name,
            orig, low, INT_MAX);
    return 1;
}

// The largest value of a matrix without negative values that is clustered;
// such a matrix goes into the clustering as it stands. Kernel k-means only
// averages values (K Z and the diagonal of Z^T K Z stay within the largest
// value a), but the symmetric NMF takes its factor up to about 50 a before
// it settles near sqrt(a), and the Pearson similarity of the basis vectors
// multiplies four factor entries together: that can overflow from about
// 2.3e75 on (clustering/nmf_symmetric.cpp says how). Up to 1e70 nothing
// overflows, with a wide margin: the update of a factor entry is formed so
// that a tiny entry, or one of exactly 0, does not overflow on the way.
const double kLargestValueToCluster = 1e70;

// Bytes that the run of an n x n matrix needs at least beside the matrix
// once it is loaded: the identifiers and the ensemble with every member at
// --kmin.
double leastNeedBesideMatrix(int n, const struct tobrin_args_info* args_info) {
    return identifiersLeastMemory(n) +
           clusterEnsembleLeastMemoryNeed(n, args_info->members_arg, args_info->kmin_arg);
}

}  // namespace

int checkOptionValues(const struct tobrin_args_info* args_info) {
    if (!fitsInt(args_info->members_orig)) {
        return refuseBeyondInt("members", args_info->members_orig, 0);
    }
    if (args_info->members_arg < 0) {
        fprintf(stderr, "Invalid value for --members: %d (must be at least 0). Aborting.\n",
                args_info->members_arg);
        return 1;
    }
    if (!fitsInt(args_info->kmin_orig)) {
        return refuseBeyondInt("kmin", args_info->kmin_orig, 1);
    }
    if (args_info->kmin_arg < 1) {
        fprintf(stderr, "Invalid value for --kmin: %d (must be at least 1). Aborting.\n",
                args_info->kmin_arg);
        return 1;
    }
    if (!fitsInt(args_info->kmax_orig)) {
        return refuseBeyondInt("kmax", args_info->kmax_orig, args_info->kmin_arg);
    }
    if (args_info->kmax_arg < args_info->kmin_arg) {
        fprintf(stderr,
                "Invalid value for --kmax: %d (must be at least the value of --kmin, %d). "
                "Aborting.\n",
                args_info->kmax_arg, args_info->kmin_arg);
        return 1;
    }
    if (!fitsInt(args_info->iters_orig)) {
        return refuseBeyondInt("iters", args_info->iters_orig, INT_MIN);
    }
    // Outside [0, 1] the updates turn memberships negative or NaN; a NaN
    // fails both comparisons.
    double beta = args_info->beta_arg;
    if (!(beta >= 0.0 && beta <= 1.0)) {
        if (args_info->beta_orig != nullptr) {
            fprintf(stderr, "Invalid value for --beta: %s (must be from 0 to 1). Aborting.\n",
                    args_info->beta_orig);
        } else {
            fprintf(stderr, "Invalid value for --beta: %g (must be from 0 to 1). Aborting.\n",
                    beta);
        }
        return 1;
    }
    if (!fitsInt(args_info->maxleaves_orig)) {
        return refuseBeyondInt("maxleaves", args_info->maxleaves_orig, INT_MIN);
    }
    return 0;
}

bool valuesFitClustering(double min, double max) {
    // The rescaling maps every value into [0, 1]; only the range it divides
    // by, max - min, can overflow.
    if (min < 0.0) {
        return std::isfinite(max - min);
    }
    return max <= kLargestValueToCluster;
}

bool makeNonNegative(Matrix* matrix, double min, double max) {
    // A minimum that is not a number is not below 0.0 and leaves the matrix.
    if (!(min < 0.0)) {
        return false;
    }
    printf("Apply normalization to ensure matrix is non-negative...");
    // Below -1 the zero-one mapping would leave negative values, so such a
    // minimum takes normalizeMinMax too. A maximum that is not a number is
    // neither above nor at most 1.0 and takes normalizeZeroOne.
    bool useMinMax;
    if (max > 1.0) {
        useMinMax = true;
    } else if (std::isnan(max)) {
        useMinMax = false;
    } else {
        useMinMax = min < -1.0;
    }
    if (useMinMax) {
        normalizeMinMax(matrix);
    } else {
        normalizeZeroOne(matrix);
    }
    printf("range=[%.2f,%.2f]\n", matrixMin(matrix), matrixMax(matrix));
    return true;
}

FileResult processFile(const char* path, const struct tobrin_args_info* args_info,
                       EnsembleRunner runEnsemble) {
    printf("Processing file %s...\n", path);

    // The least need of the whole run is checked as soon as the size line
    // is read, so that a small file announcing a huge matrix is refused
    // before anything of its size is allocated. A matrix that is not square,
    // or has no rows, goes no further than the checks after loading.
    auto needAfterLoading = [args_info](int rows, int cols) {
        return rows == cols && rows > 0 ? leastNeedBesideMatrix(rows, args_info) : 0.0;
    };
    std::unique_ptr<Matrix> matrix(readSparseMatrix(path, needAfterLoading));
    if (!matrix) {
        fprintf(stderr, "Failed to load file %s. Aborting.\n", path);
        return FILE_ABORT;
    }
    // Such values would turn every membership into NaN.
    if (!allFinite(matrix.get())) {
        fprintf(stderr,
                "Matrix in file %s holds a value that is not a number or infinite. Aborting.\n",
                path);
        return FILE_ABORT;
    }
    if (!isSymmetric(matrix.get())) {
        fprintf(stderr, "Matrix in file %s is not symmetric. Aborting.\n", path);
        return FILE_ABORT;
    }
    int n = matrix->rows;
    if (n == 0) {
        fprintf(stderr, "Matrix in file %s is empty. Aborting.\n", path);
        return FILE_ABORT;
    }

    double min = matrixMin(matrix.get());
    double max = matrixMax(matrix.get());
    printf("Loaded %dX%d symmetric matrix nonzeros=%d range=[%.2f,%.2f]\n", n, n,
           matrix->nonzeros(), min, max);
    if (!valuesFitClustering(min, max)) {
        fprintf(stderr, "Matrix in file %s holds values too large to cluster. Aborting.\n", path);
        return FILE_ABORT;
    }
    makeNonNegative(matrix.get(), min, max);

    // Checked again with the matrix as loaded, whose cells were not known
    // at the size line: a run that cannot fit even with every member at
    // --kmin ends here as out of memory, before the identifiers are made
    // and before any k is drawn.
    if (!memoryWithinReach(leastNeedBesideMatrix(n, args_info))) throw std::bad_alloc();

    // The names are formed on a copy, so that messages keep the path as given.
    std::string cutPath(path);
    removeExtension(&cutPath[0]);
    cutPath.resize(strlen(cutPath.c_str()));

    std::unique_ptr<char[]> idFile(makeIdFileName(cutPath.c_str()));
    IdentifierArray ids(loadIdentifiers(idFile.get(), n), n);
    if (ids.get() == nullptr) {
        return FILE_ABORT;
    }
    std::unique_ptr<char[]> outName(makeOutputName(removePath(&cutPath[0]), args_info->members_arg,
                                                   args_info->kmin_arg, args_info->kmax_arg));

    // The output file is made before the work, so that a directory that
    // cannot be written shows at once.
    OutputFile output(outName.get());
    if (!output.create()) {
        printf("Cannot open output file: '%s'\n", outName.get());
        return FILE_OUTPUT_FAILED;
    }
    // The ensemble takes over the matrix and deletes it, also when it runs
    // out of memory.
    bool finite = runEnsemble(matrix.release(), ids.get(), args_info->members_arg,
                              args_info->kmin_arg, args_info->kmax_arg, args_info->iters_arg,
                              args_info->beta_arg, &output, args_info->maxleaves_arg);
    if (!finite) {
        fprintf(stderr, "Clustering of %s gave values that are not finite. Aborting.\n", path);
        return FILE_ABORT;
    }
    return output.finished() ? FILE_DONE : FILE_OUTPUT_FAILED;
}
