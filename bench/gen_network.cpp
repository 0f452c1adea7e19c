// Writes a synthetic symmetric similarity network with a planted partition
// as a Matrix Market coordinate file (see bench/network.h for the model).

#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/network.h"

namespace {

// Printed to stdout on -h and to stderr on an unknown option; the defaults it lists match the
// starting values in main and in NetworkParams.
const char* const usageText =
    "Usage: gen_network [OPTIONS]\n"
    "Writes a planted-partition similarity network as a Matrix Market file.\n"
    "  -n, --objects=INT   number of objects (default 1000)\n"
    "  -g, --groups=INT    number of planted groups (default 10)\n"
    "  -d, --degree=REAL   expected neighbours per object, diagonal not counted\n"
    "                      (default 20)\n"
    "  -w, --within=REAL   share of the neighbours inside the own group (default 0.8)\n"
    "      --p-in=REAL     same-group edge probability (with --p-out; replaces -d, -w)\n"
    "      --p-out=REAL    other-group edge probability (with --p-in)\n"
    "  -s, --seed=INT      seed of the generator (default 1)\n"
    "  -o, --output=PATH   output file (default: standard output)\n"
    "      --general       write both triangles as a \"general\" matrix instead of\n"
    "                      the upper triangle as a \"symmetric\" one\n"
    "  -h, --help          print this help and exit\n";

// Accepts only a whole base-10 number with nothing after it, within [lo, hi]; an empty string,
// trailing text such as "12x", an overflow flagged through errno, or a value out of range returns
// false and leaves *out untouched.
bool parseInt(const char* text, long long lo, long long hi, long long* out) {
    char* end = nullptr;
    // errno is cleared first because strtoll sets it only on failure, so a stale value from an
    // earlier call would otherwise reject a valid number.
    errno = 0;
    long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < lo || v > hi) return false;
    *out = v;
    return true;
}

bool parseReal(const char* text, double lo, double hi, double* out) {
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(text, &end);
    // The range test is written as !(v >= lo && v <= hi) so that a NaN, which fails every
    // comparison, is rejected as well.
    if (errno != 0 || end == text || *end != '\0' || !(v >= lo && v <= hi)) return false;
    *out = v;
    return true;
}

// Reports the option and its text on stderr and returns 1, so a caller can return its result
// straight from main as the exit status.
int fail(const char* option, const char* value) {
    std::fprintf(stderr, "gen_network: invalid value '%s' for %s\n", value, option);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Long-only options get codes from 1000 up, above every char value, so they cannot collide
    // with the short letters in the option string.
    enum { optPIn = 1000, optPOut, optGeneral };
    static const option longOptions[] = {{"objects", required_argument, nullptr, 'n'},
                                         {"groups", required_argument, nullptr, 'g'},
                                         {"degree", required_argument, nullptr, 'd'},
                                         {"within", required_argument, nullptr, 'w'},
                                         {"p-in", required_argument, nullptr, optPIn},
                                         {"p-out", required_argument, nullptr, optPOut},
                                         {"seed", required_argument, nullptr, 's'},
                                         {"output", required_argument, nullptr, 'o'},
                                         {"general", no_argument, nullptr, optGeneral},
                                         {"help", no_argument, nullptr, 'h'},
                                         {nullptr, 0, nullptr, 0}};

    NetworkParams params;
    double degree = 20.0;
    double within = 0.8;
    bool givenPIn = false, givenPOut = false, general = false;
    const char* output = nullptr;
    long long v;

    int c;
    // --p-in, --p-out and --general have no short letter and are reached only through longOptions;
    // any invalid value ends the program at once with status 1.
    while ((c = getopt_long(argc, argv, "n:g:d:w:s:o:h", longOptions, nullptr)) != -1) {
        switch (c) {
            case 'n':
                if (!parseInt(optarg, 1, 100000000, &v)) return fail("--objects", optarg);
                params.n = static_cast<int>(v);
                break;
            case 'g':
                if (!parseInt(optarg, 1, 100000000, &v)) return fail("--groups", optarg);
                params.groups = static_cast<int>(v);
                break;
            case 'd':
                if (!parseReal(optarg, 0.0, 1e9, &degree)) return fail("--degree", optarg);
                break;
            case 'w':
                if (!parseReal(optarg, 0.0, 1.0, &within)) return fail("--within", optarg);
                break;
            case optPIn:
                if (!parseReal(optarg, 0.0, 1.0, &params.pIn)) return fail("--p-in", optarg);
                givenPIn = true;
                break;
            case optPOut:
                if (!parseReal(optarg, 0.0, 1.0, &params.pOut)) return fail("--p-out", optarg);
                givenPOut = true;
                break;
            case 's':
                // The upper bound is the largest long long, because strtoll cannot read more, so
                // only seeds from 0 to 2^63-1 can be given even though the field is 64-bit
                // unsigned.
                if (!parseInt(optarg, 0, 9223372036854775807LL, &v)) return fail("--seed", optarg);
                params.seed = static_cast<std::uint64_t>(v);
                break;
            case 'o':
                output = optarg;
                break;
            case optGeneral:
                general = true;
                break;
            case 'h':
                std::fputs(usageText, stdout);
                return 0;
            default:
                std::fputs(usageText, stderr);
                return 1;
        }
    }
    // With GNU getopt_long the non-option arguments are moved to the end, so anything left at
    // optind is a stray positional argument.
    if (optind < argc) {
        std::fprintf(stderr, "gen_network: unexpected argument '%s'\n", argv[optind]);
        return 1;
    }
    // generateNetwork needs 1 <= groups <= n; this is checked only after the loop because -g and
    // -n may come in either order.
    if (params.groups > params.n) {
        std::fprintf(stderr, "gen_network: more groups (%d) than objects (%d)\n", params.groups,
                     params.n);
        return 1;
    }
    // Explicit probabilities must come as a pair; one alone is rejected rather than mixed with a
    // value derived from the degree.
    if (givenPIn != givenPOut) {
        std::fprintf(stderr, "gen_network: --p-in and --p-out go together\n");
        return 1;
    }
    // Derives both probabilities from degree and within: with n=1000, groups=10, degree=20 and
    // within=0.8 the group size is 100, so pIn = 16/99 ≈ 0.1616 and pOut = 4/900 ≈ 0.00444.
    if (!givenPIn)
        probabilitiesForDegree(params.n, params.groups, degree, within, &params.pIn, &params.pOut);

    Network net = generateNetwork(params);

    std::FILE* out = stdout;
    if (output != nullptr) {
        out = std::fopen(output, "w");
        if (out == nullptr) {
            std::fprintf(stderr, "gen_network: cannot create '%s': %s\n", output,
                         std::strerror(errno));
            return 1;
        }
    }
    bool ok = writeMatrixMarket(out, net, params, general);
    // stdout is left open; a failed fclose on a named file also counts as a write failure, since
    // buffered data may only reach the file there.
    if (out != stdout && std::fclose(out) != 0) ok = false;
    if (!ok) {
        std::fprintf(stderr, "gen_network: writing '%s' failed\n", output ? output : "(stdout)");
        return 1;
    }

    // entries() holds the upper triangle plus exactly n diagonal entries, one per object, so
    // subtracting n leaves the undirected edges; for example 10,000 edges at n=1000 print
    // mean_degree=20.00, since each edge counts for both its ends.
    std::size_t edges = net.entries() - static_cast<std::size_t>(net.n);
    std::fprintf(stderr,
                 "gen_network: n=%d groups=%d p_in=%.6g p_out=%.6g seed=%llu edges=%zu "
                 "nonzeros=%zu mean_degree=%.2f (%s)\n",
                 params.n, params.groups, params.pIn, params.pOut,
                 static_cast<unsigned long long>(params.seed), edges, net.fullEntries(),
                 2.0 * static_cast<double>(edges) / params.n, general ? "general" : "symmetric");
    return 0;
}
