#ifndef TOBRIN_APP_PROCESS_FILE_H
#define TOBRIN_APP_PROCESS_FILE_H

#include "app/tobrinargs.h"

// What became of one input.
enum FileResult {
    FILE_DONE,
    // Reported on standard error; the run ends with status 1.
    FILE_ABORT,
    // The output file could not be created or written (reported on standard
    // output); the run goes on with the next input and ends with status 1.
    FILE_OUTPUT_FAILED,
};

// Runs one input file from loading to the written soft hierarchy: loading,
// checks, normalisation, identifiers, output name and file, then the
// ensemble. Reports on standard output and standard error as it goes. Throws
// std::bad_alloc when memory runs out, having released what it made.
FileResult processFile(const char* path, const struct tobrin_args_info* args_info);

#endif
