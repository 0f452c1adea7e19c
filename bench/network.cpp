#include "bench/network.h"

#include <cmath>
#include <cstdlib>
#include <random>
#include <utility>

#include "matrix/matrix.h"

namespace {

// Uniform double in (0, 1] from the top 53 bits of one draw.
double uniformOpenClosed(std::mt19937_64& rng) {
    return static_cast<double>((rng() >> 11) + 1) * (1.0 / 9007199254740992.0);
}

// Uniform integer in [0, bound), bound >= 1, without modulo bias.
std::uint64_t uniformBelow(std::mt19937_64& rng, std::uint64_t bound) {
    std::uint64_t limit = ~std::uint64_t(0) - (~std::uint64_t(0) % bound);
    std::uint64_t x;
    do {
        x = rng();
    } while (x >= limit);
    return x % bound;
}

// Number of failed trials before the next success in a run of independent
// trials that each succeed with probability p (0 < p <= 1).
long long geometricSkip(std::mt19937_64& rng, double logOneMinusP) {
    if (logOneMinusP == -INFINITY) return 0;  // p == 1
    double skip = std::floor(std::log(uniformOpenClosed(rng)) / logOneMinusP);
    if (skip > 4.0e18) return 4000000000000000000LL;
    return static_cast<long long>(skip);
}

// Weights are kept exactly as they are written ("%.6g"), so that a network
// built in memory and the same network read back from its file are equal.
double roundedWeight(double w) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", w);
    return std::strtod(text, nullptr);
}

}  // namespace

void probabilitiesForDegree(int n, int groups, double degree, double within, double* pIn,
                            double* pOut) {
    double groupSize = static_cast<double>(n) / groups;
    double inPairs = groupSize - 1.0;  // same-group neighbours possible per object
    double outPairs = n - groupSize;   // other-group neighbours possible per object
    *pIn = inPairs > 0.0 ? degree * within / inPairs : 0.0;
    *pOut = outPairs > 0.0 ? degree * (1.0 - within) / outPairs : 0.0;
    if (*pIn > 1.0) *pIn = 1.0;
    if (*pOut > 1.0) *pOut = 1.0;
    if (*pIn < 0.0) *pIn = 0.0;
    if (*pOut < 0.0) *pOut = 0.0;
}

Network generateNetwork(const NetworkParams& p) {
    std::mt19937_64 rng(p.seed);
    Network net;
    int n = p.n;
    net.n = n;

    // Balanced groups, shuffled over the objects (Fisher-Yates).
    net.group.resize(n);
    for (int i = 0; i < n; ++i) net.group[i] = i % p.groups;
    for (int i = n - 1; i > 0; --i) {
        int j = static_cast<int>(uniformBelow(rng, static_cast<std::uint64_t>(i) + 1));
        std::swap(net.group[i], net.group[j]);
    }

    // The members of each group in ascending order, and each object's place there.
    std::vector<std::vector<int>> members(p.groups);
    std::vector<int> place(n);
    for (int i = 0; i < n; ++i) {
        place[i] = static_cast<int>(members[net.group[i]].size());
        members[net.group[i]].push_back(i);
    }

    double logIn = p.pIn >= 1.0 ? -INFINITY : std::log1p(-p.pIn);
    double logOut = p.pOut >= 1.0 ? -INFINITY : std::log1p(-p.pOut);

    std::vector<int> inCols;
    std::vector<int> outCols;
    for (int i = 0; i < n; ++i) {
        const std::vector<int>& own = members[net.group[i]];

        // Same-group neighbours above the diagonal: trials over the later members.
        inCols.clear();
        if (p.pIn > 0.0) {
            long long size = static_cast<long long>(own.size());
            long long t = place[i] + 1 + geometricSkip(rng, logIn);
            while (t < size) {
                inCols.push_back(own[t]);
                t += 1 + geometricSkip(rng, logIn);
            }
        }

        // Other-group neighbours above the diagonal: trials over every later
        // object; a success on a same-group object is dropped, which leaves
        // each other-group pair chosen independently with probability pOut.
        outCols.clear();
        if (p.pOut > 0.0) {
            long long j = static_cast<long long>(i) + 1 + geometricSkip(rng, logOut);
            while (j < n) {
                if (net.group[j] != net.group[i]) outCols.push_back(static_cast<int>(j));
                j += 1 + geometricSkip(rng, logOut);
            }
        }

        // The row: the diagonal, then both lists merged by column.
        net.row.push_back(i);
        net.col.push_back(i);
        net.weight.push_back(1.0);
        std::size_t a = 0, b = 0;
        while (a < inCols.size() || b < outCols.size()) {
            int c;
            if (b == outCols.size() || (a < inCols.size() && inCols[a] < outCols[b]))
                c = inCols[a++];
            else c = outCols[b++];
            net.row.push_back(i);
            net.col.push_back(c);
            net.weight.push_back(roundedWeight(uniformOpenClosed(rng)));
        }
    }
    return net;
}

SymmCompRowMatrix* buildSymmetricMatrix(const Network& net) {
    std::vector<int> r(net.row);
    std::vector<int> c(net.col);
    std::vector<double> w(net.weight);
    return new SymmCompRowMatrix(net.n, net.n, static_cast<int>(net.entries()), r.data(), c.data(),
                                 w.data());
}

CompRowMatrix* buildGeneralMatrix(const Network& net) {
    std::vector<int> r;
    std::vector<int> c;
    std::vector<double> w;
    r.reserve(net.fullEntries());
    c.reserve(net.fullEntries());
    w.reserve(net.fullEntries());
    for (std::size_t e = 0; e < net.entries(); ++e) {
        r.push_back(net.row[e]);
        c.push_back(net.col[e]);
        w.push_back(net.weight[e]);
        if (net.row[e] != net.col[e]) {
            r.push_back(net.col[e]);
            c.push_back(net.row[e]);
            w.push_back(net.weight[e]);
        }
    }
    return new CompRowMatrix(net.n, net.n, static_cast<int>(r.size()), r.data(), c.data(),
                             w.data());
}

bool writeMatrixMarket(std::FILE* out, const Network& net, const NetworkParams& p, bool general) {
    std::fprintf(out, "%%%%MatrixMarket matrix coordinate real %s\n",
                 general ? "general" : "symmetric");
    std::fprintf(out, "%% planted partition: n=%d groups=%d p_in=%.6g p_out=%.6g seed=%llu\n", p.n,
                 p.groups, p.pIn, p.pOut, static_cast<unsigned long long>(p.seed));
    std::size_t count = general ? net.fullEntries() : net.entries();
    std::fprintf(out, "%d %d %zu\n", net.n, net.n, count);

    if (!general) {
        for (std::size_t e = 0; e < net.entries(); ++e)
            std::fprintf(out, "%d %d %.6g\n", net.row[e] + 1, net.col[e] + 1, net.weight[e]);
    } else {
        // Row by row over the full matrix: the lower-triangle entries of a row
        // are the upper-triangle entries of earlier rows that name it as column.
        std::vector<std::size_t> lowerCount(net.n + 1, 0);
        for (std::size_t e = 0; e < net.entries(); ++e)
            if (net.row[e] != net.col[e]) ++lowerCount[net.col[e] + 1];
        for (int i = 0; i < net.n; ++i) lowerCount[i + 1] += lowerCount[i];
        std::vector<int> lowerCol(lowerCount[net.n]);
        std::vector<double> lowerWeight(lowerCount[net.n]);
        std::vector<std::size_t> fill(lowerCount.begin(), lowerCount.end() - 1);
        for (std::size_t e = 0; e < net.entries(); ++e) {
            if (net.row[e] == net.col[e]) continue;
            std::size_t at = fill[net.col[e]]++;
            lowerCol[at] = net.row[e];  // ascending, since entries are ordered by row
            lowerWeight[at] = net.weight[e];
        }
        std::size_t e = 0;
        for (int i = 0; i < net.n; ++i) {
            for (std::size_t l = lowerCount[i]; l < lowerCount[i + 1]; ++l)
                std::fprintf(out, "%d %d %.6g\n", i + 1, lowerCol[l] + 1, lowerWeight[l]);
            for (; e < net.entries() && net.row[e] == i; ++e)
                std::fprintf(out, "%d %d %.6g\n", i + 1, net.col[e] + 1, net.weight[e]);
        }
    }
    return std::fflush(out) == 0 && !std::ferror(out);
}
