#include "app/process_file.h"

#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>

#include "app/identifiers.h"
#include "app/naming.h"
#include "app/output_file.h"
#include "app/pipeline.h"
#include "app/tobrin.h"
#include "io/io.h"
#include "matrix/matrix.h"
#include "matrix/util.h"

namespace {

// The identifiers of one input, released with it.
struct Identifiers {
    char** ids;
    int n;
    ~Identifiers() { freeIdentifiers(ids, n); }
};

}  // namespace

FileResult processFile(const char* path, const struct tobrin_args_info* args_info) {
    printf("Processing file %s...\n", path);

    std::unique_ptr<Matrix> matrix(readSparseMatrix(path));
    if (!matrix) {
        fprintf(stderr, "Failed to load file %s. Aborting.\n", path);
        return FILE_ABORT;
    }
    // Such values would turn every membership into NaN.
    if (!allFinite(matrix.get())) {
        fprintf(stderr, "Matrix in file %s holds a value that is not a number or infinite. Aborting.\n",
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
    makeNonNegative(matrix.get(), min, max);

    // The names are formed on a copy, so that messages keep the path as given.
    std::string cutPath(path);
    removeExtension(&cutPath[0]);
    cutPath.resize(strlen(cutPath.c_str()));

    std::unique_ptr<char[]> idFile(makeIdFileName(cutPath.c_str()));
    Identifiers ids = {loadIdentifiers(idFile.get(), n), n};
    if (ids.ids == NULL) {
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
    clusterEnsembleNMF(matrix.release(), ids.ids, args_info->members_arg, args_info->kmin_arg,
                       args_info->kmax_arg, args_info->iters_arg, args_info->beta_arg, &output,
                       args_info->maxleaves_arg);
    return output.finished() ? FILE_DONE : FILE_OUTPUT_FAILED;
}

