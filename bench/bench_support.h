#ifndef TOBRIN_BENCH_BENCH_SUPPORT_H
#define TOBRIN_BENCH_BENCH_SUPPORT_H

// Inputs shared by the micro-benchmarks: generated networks (one per size,
// made once per process) and random non-negative vectors, plus a guard that
// silences standard output around calls that print progress.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "bench/network.h"

namespace bench {

// Expected neighbours per object and the share of them inside the own group,
// the generator's defaults; ten planted groups.
constexpr double kDegree = 20.0;
constexpr double kWithin = 0.8;
constexpr int kGroups = 10;

inline const Network& network(int n) {
    static std::map<int, std::unique_ptr<Network>> cache;
    std::unique_ptr<Network>& slot = cache[n];
    if (!slot) {
        NetworkParams p;
        p.n = n;
        p.groups = kGroups;
        p.seed = static_cast<std::uint64_t>(n);
        probabilitiesForDegree(n, p.groups, kDegree, kWithin, &p.pIn, &p.pOut);
        slot.reset(new Network(generateNetwork(p)));
    }
    return *slot;
}

// m vectors of the given length, uniform in [0, 1); the caller frees each
// vector with delete[] and the array of pointers with delete[].
inline double** randomVectors(int m, int length, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    double** v = new double*[m];
    for (int i = 0; i < m; ++i) {
        v[i] = new double[length];
        for (int j = 0; j < length; ++j)
            v[i][j] = static_cast<double>(rng() >> 11) * (1.0 / 9007199254740992.0);
    }
    return v;
}

inline void freeVectors(double** v, int m) {
    for (int i = 0; i < m; ++i) delete[] v[i];
    delete[] v;
}

// While alive, standard output goes to /dev/null.
class QuietStdout {
public:
    QuietStdout() {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            close(null);
        }
    }
    ~QuietStdout() {
        std::fflush(stdout);
        if (saved_ >= 0) {
            dup2(saved_, STDOUT_FILENO);
            close(saved_);
        }
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int saved_;
};

}  // namespace bench

#endif
