// libFuzzer target for the whole run of one input file: loading, checks,
// normalisation, identifiers, output file, ensemble and soft-hierarchy
// writer. The first six bytes choose small option values (members, kmin,
// kmax, iters, beta, maxleaves; iters can also be large on small matrices,
// see iterationsFor); the rest is the matrix file, and after a line "%%ids"
// the identifier file. Matrices above 200 rows are passed over (the work
// grows with the square of the rows). A finished run must leave exactly its
// tree, complete, with no number in it that is NaN or infinite; any other
// run nothing at all. An input that passes the checks of its values (at
// most 1e70, or rescaled into [0, 1]) must give a finite tree, so a refusal
// as not finite is a fault.
//
// Run from the repository root, e.g.:
//   build-fuzz/fuzz/fuzz_pipeline -max_total_time=30 fuzz/corpus/pipeline

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/pipeline.h"
#include "app/tobrin.h"
#include "app/tobrinargs.h"
#include "io/mmio.h"

namespace {

const int kMaxRows = 200;
// The largest matrix that may run hundreds of iterations.
const int kMaxRowsForLongRuns = 40;

std::vector<std::string> filesHere() {
    std::vector<std::string> names;
    DIR* dir = opendir(".");
    if (dir == nullptr) abort();
    while (struct dirent* e = readdir(dir)) {
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    }
    closedir(dir);
    return names;
}

void writeFile(const char* name, const std::string& text) {
    FILE* f = fopen(name, "w");
    if (f == nullptr) abort();
    fwrite(text.data(), 1, text.size(), f);
    if (fclose(f) != 0) abort();
}

// Rows and columns the file announces, when its banner and size line read;
// `rows` gets the rows (0 when they do not read).
bool smallEnough(const std::string& matrix, int* announcedRows) {
    *announcedRows = 0;
    FILE* f = fmemopen(const_cast<char*>(matrix.data()), matrix.size(), "r");
    if (f == nullptr) return false;
    typecode code;
    int rows = 0, cols = 0, entries = 0;
    bool ok = mm_read_banner(f, code) == 0 && mm_read_mtx_crd_size(f, &rows, &cols, &entries) == 0;
    fclose(f);
    if (ok) *announcedRows = rows;
    return !ok || (rows <= kMaxRows && cols <= kMaxRows);
}

// The iteration count a byte asks for: 0 to 20, or for the last four values
// 150 (the tool's default), 300, 600 or 1000 on a matrix of at most 40 rows.
// Some overflows need that many: with --beta 1 an object's row of the
// factor can take hundreds of updates to swing small.
int iterationsFor(uint8_t byte, int rows) {
    const int longRuns[] = {150, 300, 600, 1000};
    if (byte >= 252 && rows >= 1 && rows <= kMaxRowsForLongRuns) return longRuns[byte - 252];
    return byte % 21;
}

// Whether the text of a tree, past its first line (the identifiers, which
// may be any text), spells a number that is not finite as "%.3f" writes it.
bool treeHoldsNonFinite(const std::string& tree) {
    std::string::size_type body = tree.find('\n');
    if (body == std::string::npos) return false;
    return tree.find("nan", body) != std::string::npos ||
           tree.find("inf", body) != std::string::npos;
}

// The ensemble of the tool. It runs only on input whose values passed the
// checks, for which nothing may overflow: a tree with a value that is not
// finite (which the tool refuses to write) stops the fuzzer.
bool runFiniteEnsemble(Matrix* similarity, char** ids, int members, int kMin, int kMax,
                       int maxIterations, double beta, OutputFile* output, int maxLeaves) {
    if (!clusterEnsembleNMF(similarity, ids, members, kMin, kMax, maxIterations, beta, output,
                            maxLeaves)) {
        abort();
    }
    return true;
}

}  // namespace

namespace {

// The directory the runs work in, and the one libFuzzer works in (its
// corpus paths are relative to it).
std::string workDir;
int fuzzerDir = -1;

// Enters the work directory for one run and comes back afterwards.
struct InWorkDir {
    InWorkDir() {
        if (chdir(workDir.c_str()) != 0) abort();
    }
    ~InWorkDir() {
        if (fchdir(fuzzerDir) != 0) abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The run's progress is not needed; its files go to a directory of their own.
    if (freopen("/dev/null", "w", stdout) == nullptr) abort();
    char pattern[] = "/tmp/tobrin-fuzz-pipeline-XXXXXX";
    if (mkdtemp(pattern) == nullptr) abort();
    workDir = pattern;
    fuzzerDir = open(".", O_RDONLY | O_DIRECTORY);
    if (fuzzerDir < 0) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    std::string text(reinterpret_cast<const char*>(data + 6), size - 6);
    std::string matrix = text;
    std::string ids;
    bool withIds = false;
    std::string::size_type split = text.find("\n%%ids\n");
    if (split != std::string::npos) {
        matrix = text.substr(0, split + 1);
        ids = text.substr(split + 7);
        withIds = true;
    }
    int rows = 0;
    if (!smallEnough(matrix, &rows)) return 0;

    InWorkDir inWorkDir;
    struct tobrin_args_info args;
    cmdline_parser_init(&args);
    args.members_arg = data[0] % 5;
    args.kmin_arg = 1 + data[1] % 4;
    args.kmax_arg = args.kmin_arg + data[2] % 4;
    args.iters_arg = iterationsFor(data[3], rows);
    args.beta_arg = (data[4] % 11) / 10.0;
    args.maxleaves_arg = data[5] % 12;

    for (const std::string& name : filesHere()) unlink(name.c_str());
    writeFile("in.mtx", matrix);
    if (withIds) writeFile("in.ids", ids);

    FileResult result = FILE_ABORT;
    try {
        result = processFile("in.mtx", &args, runFiniteEnsemble);
    } catch (const std::bad_alloc&) {
    }
    cmdline_parser_free(&args);

    std::string tree = "in." + std::to_string(args.members_arg) + ".k" +
                       std::to_string(args.kmin_arg) + "_" + std::to_string(args.kmax_arg) +
                       ".tree";
    std::vector<std::string> left = filesHere();
    size_t inputs = withIds ? 2 : 1;
    if (result == FILE_OUTPUT_FAILED) abort();
    if (result == FILE_DONE) {
        if (left.size() != inputs + 1) abort();
        FILE* f = fopen(tree.c_str(), "r");
        if (f == nullptr) abort();
        std::string written;
        char buffer[4096];
        size_t got = 0;
        while ((got = fread(buffer, 1, sizeof buffer, f)) > 0) written.append(buffer, got);
        fclose(f);
        if (written.compare(0, 8, "objects\t") != 0 || written.back() != '\n') abort();
        if (treeHoldsNonFinite(written)) abort();
    } else if (left.size() != inputs) {
        abort();
    }
    return 0;
}
