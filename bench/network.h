#ifndef TOBRIN_BENCH_NETWORK_H
#define TOBRIN_BENCH_NETWORK_H

// Synthetic symmetric similarity networks with a planted partition, for the
// benchmarks. Objects are spread evenly over the groups (sizes differ by at
// most one) and the group of each object is shuffled, so that group members
// are not neighbours in the row order. Every pair of objects in the same group
// is joined with probability pIn, every other pair with probability pOut; a
// joined pair gets a weight drawn uniformly from (0, 1]. The diagonal is 1.0.
// Everything is drawn from one 64-bit Mersenne Twister seeded with `seed`, so
// the same parameters always give the same network.

#include <cstdint>
#include <cstdio>
#include <vector>

class CompRowMatrix;
class SymmCompRowMatrix;

struct NetworkParams {
    int n = 1000;
    int groups = 10;
    double pIn = 0.0;
    double pOut = 0.0;
    std::uint64_t seed = 1;
};

// The upper triangle with the diagonal: entry e is (row[e], col[e], weight[e])
// with 0-based row[e] <= col[e], ordered by row and then by column.
struct Network {
    int n = 0;
    std::vector<int> group;  // by object: its group, 0..groups-1
    std::vector<int> row;
    std::vector<int> col;
    std::vector<double> weight;

    // Stored upper-triangle entries, the diagonal included.
    std::size_t entries() const { return row.size(); }
    // Entries of the full matrix (both triangles and the diagonal).
    std::size_t fullEntries() const { return 2 * row.size() - static_cast<std::size_t>(n); }
};

// Probabilities that give an expected number of `degree` neighbours per
// object (the diagonal not counted), a share `within` of them inside the
// object's own group. Either probability is capped at 1.
void probabilitiesForDegree(int n, int groups, double degree, double within, double* pIn,
                            double* pOut);

// Draws a network. Needs n >= 1 and 1 <= groups <= n.
Network generateNetwork(const NetworkParams& p);

// A new symmetric sparse matrix holding the network (the caller deletes it).
SymmCompRowMatrix* buildSymmetricMatrix(const Network& net);
// A new sparse matrix holding both triangles of the network.
CompRowMatrix* buildGeneralMatrix(const Network& net);

// Writes the network in Matrix Market coordinate form, "%.6g" weights,
// 1-based indices: the upper triangle as a "symmetric" file, or both
// triangles as a "general" one. Returns false when writing failed.
bool writeMatrixMarket(std::FILE* out, const Network& net, const NetworkParams& p, bool general);

#endif
