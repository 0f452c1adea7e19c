// Process entry of tobrin: parses the options and runs every input file
// through loading, checks, normalisation, identifiers and naming before the
// ensemble clustering writes its soft hierarchy.

#include <stdio.h>
#include <string.h>

#include <new>


#include "app/identifiers.h"
#include "app/naming.h"
#include "app/pipeline.h"
#include "app/tobrin.h"
#include "app/tobrinargs.h"
#include "io/io.h"
#include "matrix/matrix.h"
#include "matrix/util.h"

// Runs one input file from loading to the written soft hierarchy. Returns 0,
// or 1 after writing the failure line on standard error.
static int processFile(const char* path, const struct tobrin_args_info* args_info) {
    printf("Processing file %s...\n", path);

    Matrix* matrix = readSparseMatrix(path);
    if (matrix == NULL) {
        fprintf(stderr, "Failed to load file %s. Aborting.\n", path);
        return 1;
    }
    if (!isSymmetric(matrix)) {
        fprintf(stderr, "Matrix in file %s is not symmetric. Aborting.\n", path);
        delete matrix;
        return 1;
    }
    int n = matrix->rows;
    if (n == 0) {
        fprintf(stderr, "Matrix in file %s is empty. Aborting.\n", path);
        delete matrix;
        return 1;
    }

    double min = matrixMin(matrix);
    double max = matrixMax(matrix);
    printf("Loaded %dX%d symmetric matrix nonzeros=%d range=[%.2f,%.2f]\n", n, n,
           matrix->nonzeros(), min, max);
    makeNonNegative(matrix, min, max);

    // The names are formed on a copy, so that messages keep the path as given.
    size_t length = strlen(path);
    char* cutPath = new char[length + 1];
    memcpy(cutPath, path, length + 1);
    removeExtension(cutPath);

    char* idFile = makeIdFileName(cutPath);
    char** ids = loadIdentifiers(idFile, n);
    if (ids == NULL) {
        delete[] idFile;
        delete[] cutPath;
        delete matrix;
        return 1;
    }
    char* outFile = makeOutputName(removePath(cutPath), args_info->members_arg,
                                   args_info->kmin_arg, args_info->kmax_arg);

    // The ensemble takes over the matrix and deletes it, also when it runs
    // out of memory; the names are released here before main reports that.
    try {
        clusterEnsembleNMF(matrix, ids, args_info->members_arg, args_info->kmin_arg,
                           args_info->kmax_arg, args_info->iters_arg, args_info->beta_arg,
                           outFile, args_info->maxleaves_arg);
    } catch (const std::bad_alloc&) {
        freeIdentifiers(ids, n);
        delete[] idFile;
        delete[] outFile;
        delete[] cutPath;
        throw;
    }

    freeIdentifiers(ids, n);
    delete[] idFile;
    delete[] outFile;
    delete[] cutPath;
    return 0;
}

int main(int argc, char** argv) {
    struct tobrin_args_info args_info;
    if (cmdline_parser(argc, argv, &args_info) != 0) {
        return 1;
    }
    if (checkOptionValues(&args_info) != 0) {
        cmdline_parser_free(&args_info);
        return 1;
    }
    if (args_info.inputs_num == 0) {
        fprintf(stderr, "At least one file should be specified.\n");
        cmdline_parser_print_help();
        cmdline_parser_free(&args_info);
        return 1;
    }

    for (unsigned int i = 0; i < args_info.inputs_num; i++) {
        const char* path = args_info.inputs[i];
        int status = 1;
        if (path == NULL) {
            // The parser could not copy this argument.
            fprintf(stderr, "Out of memory while processing input %u. Aborting.\n", i + 1);
        } else {
            try {
                status = processFile(path, &args_info);
            } catch (const std::bad_alloc&) {
                fprintf(stderr, "Out of memory while processing %s. Aborting.\n", path);
                status = 1;
            }
        }
        if (status != 0) {
            cmdline_parser_free(&args_info);
            return 1;
        }
    }

    cmdline_parser_free(&args_info);
    return 0;
}
