// Process entry of tobrin: keeps the standard descriptors taken, sets up the
// signals, parses the options and runs every input file through processFile
// (app/pipeline.h).

#include <csignal>
#include <cstdio>
#include <new>

#include "app/output_file.h"
#include "app/pipeline.h"
#include "app/standard_streams.h"
#include "app/tobrinargs.h"
#include "matrix/work_pool.h"

int main(int argc, char** argv) {
    // Before anything opens a file: a standard descriptor left closed by the
    // caller (tobrin ... >&-) would be the next file opened, and the
    // progress lines printed to standard output would end up in a tree.
    if (!takeClosedStandardDescriptors()) {
        fprintf(stderr, "Cannot open /dev/null in place of a closed standard stream. Aborting.\n");
        return 1;
    }

    // Before any thread starts: threads that allocate reserve no address
    // space of their own, so that what the ensemble counts is what it holds
    // under a limit of the address space.
    WorkPool::configureMalloc();

    // A closed standard output (tobrin ... | head) or a file size limit makes
    // writes fail instead of ending the process: the computation and the
    // tree go on. Every other signal that ends the run removes its
    // unfinished output file first; the two ignored here stay ignored.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    removeUnfinishedOutputOnSignals();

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

    int exitStatus = 0;
    for (unsigned int i = 0; i < args_info.inputs_num; i++) {
        const char* path = args_info.inputs[i];
        FileResult result = FILE_ABORT;
        if (path == nullptr) {
            // The parser could not copy this argument.
            fprintf(stderr, "Out of memory while processing input %u. Aborting.\n", i + 1);
        } else {
            try {
                result = processFile(path, &args_info);
            } catch (const std::bad_alloc&) {
                fprintf(stderr, "Out of memory while processing %s. Aborting.\n", path);
            }
        }
        if (result == FILE_ABORT) {
            cmdline_parser_free(&args_info);
            return 1;
        }
        if (result == FILE_OUTPUT_FAILED) exitStatus = 1;
    }

    cmdline_parser_free(&args_info);
    return exitStatus;
}
