#ifndef TOBRIN_APP_PIPELINE_H
#define TOBRIN_APP_PIPELINE_H

#include "app/tobrin.h"
#include "app/tobrinargs.h"
#include "matrix/matrix.h"

// The per-file run of the tool and the checks and steps it is made of.

// Checks the option values, in the order of the option table: the text of
// every integer option given must be a number within int (the parser keeps
// only its low 32 bits), --members at least 0, --kmin at least 1, --kmax at
// least --kmin, --beta from 0 to 1 (neither NaN nor infinite). Returns 0, or
// 1 after writing one line on standard error that names the first offending
// option, its value and the allowed range.
int checkOptionValues(const struct tobrin_args_info* args_info);

// Makes a matrix with the given minimum and maximum non-negative, in place.
// Nothing happens unless min is below 0.0. Then the matrix is rescaled by
// normalizeMinMax when max is above 1.0, or when min is below -1.0 and max
// at most 1.0 (where normalizeZeroOne would leave negative values); else by
// normalizeZeroOne. The step is reported on standard output with the new
// range. Returns true when the matrix was rescaled.
bool makeNonNegative(Matrix* matrix, double min, double max);

// Whether a matrix whose smallest and largest values are min and max (both
// finite) can be clustered without the arithmetic overflowing. A matrix
// with min below 0.0 is rescaled into [0, 1] first and needs a finite
// max - min; any other matrix is clustered as it stands and needs max at
// most 1e70.
bool valuesFitClustering(double min, double max);

// What became of one input.
enum FileResult {
    FILE_DONE,
    // Reported on standard error; the run ends with status 1.
    FILE_ABORT,
    // The output file could not be created or written (reported on standard
    // output); the run goes on with the next input and ends with status 1.
    FILE_OUTPUT_FAILED,
};

// What builds the ensemble and writes its tree, as clusterEnsembleNMF does.
using EnsembleRunner = bool (*)(Matrix* similarity, char** ids, int members, int kMin, int kMax,
                                int maxIterations, double beta, OutputFile* output, int maxLeaves);

// Runs one input file from loading to the written soft hierarchy: loading,
// checks, normalisation, identifiers, output name and file, then the
// ensemble (runEnsemble; tests put their own). Reports on standard output and
// standard error as it goes. A tree that would hold a value that is not
// finite is not written, and the input is refused (FILE_ABORT). Throws
// std::bad_alloc when memory runs out, or as soon as the size line is read
// when the run could not fit even with every member at --kmin (checked again
// once the matrix is loaded), having released what it made.
FileResult processFile(const char* path, const struct tobrin_args_info* args_info,
                       EnsembleRunner runEnsemble = clusterEnsembleNMF);

#endif
