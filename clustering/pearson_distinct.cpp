// The meta-similarity matrix with one correlation per pair of distinct
// vectors: an ensemble holds many exact copies of a basis vector, so the
// vectors are grouped by their bits and each cell is filled from the value of
// its two groups.
//
// Swapping two vectors can change the result only when it is NaN (its sign
// and payload may come from either operand). So a NaN is computed again the
// other way round, and each cell takes the value in the plain loop's order:
// the vector at the lower position first.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "clustering/clustering.h"

namespace {

// A 64-bit hash of the bits of a vector's values.
std::uint64_t hashBits(const double* v, int length) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (int i = 0; i < length; i++) {
        std::uint64_t w;
        std::memcpy(&w, &v[i], sizeof w);
        h ^= w;
        h *= 0x100000001b3ULL;
        h ^= h >> 29;
    }
    return h;
}

bool sameBits(const double* a, const double* b, int length) {
    return length <= 0 || std::memcmp(a, b, static_cast<std::size_t>(length) * sizeof(double)) == 0;
}

// Gives every position 0..m-1 the number of its group: vectors with the
// same bits share a group, and groups are numbered in the order of their
// first position. Writes the first position of each group into first and
// returns the number of groups.
int groupByBits(int m, int length, double** vectors, int* groupOf, int* first) {
    // Open addressing over a power-of-two table at most half full.
    std::size_t slots = 2;
    while (slots < 2 * static_cast<std::size_t>(m)) slots *= 2;
    std::vector<int> table(slots, 0);  // group number + 1, 0 for a free slot
    std::vector<std::uint64_t> groupHash(m > 0 ? m : 1);

    int groups = 0;
    for (int i = 0; i < m; i++) {
        std::uint64_t h = hashBits(vectors[i], length);
        std::size_t s = static_cast<std::size_t>(h) & (slots - 1);
        int found = -1;
        while (table[s] != 0) {
            int g = table[s] - 1;
            if (groupHash[g] == h && sameBits(vectors[first[g]], vectors[i], length)) {
                found = g;
                break;
            }
            s = (s + 1) & (slots - 1);
        }
        if (found < 0) {
            found = groups++;
            groupHash[found] = h;
            first[found] = i;
            table[s] = found + 1;
        }
        groupOf[i] = found;
    }
    return groups;
}

}  // namespace

PairwiseMatrix* buildNormalizedPearsonMatrixDistinct(int m, int length, double** vectors) {
    // The result and the work arrays are held by owners, so that running out
    // of memory part way leaves nothing behind.
    std::unique_ptr<PairwiseMatrix> result(new PairwiseMatrix(m));
    Matrix* S = result.get();
    if (m <= 0) {
        return result.release();
    }

    std::vector<int> groupOf(m);
    std::vector<int> first(m);
    int groups = groupByBits(m, length, vectors, groupOf.data(), first.data());

    // The positions of each group, ascending: members[start[g] .. start[g+1]-1].
    std::vector<int> start(groups + 1, 0);
    std::vector<int> members(m);
    for (int i = 0; i < m; i++) start[groupOf[i] + 1]++;
    for (int g = 0; g < groups; g++) start[g + 1] += start[g];
    std::vector<int> fillAt(start.begin(), start.end() - 1);
    for (int i = 0; i < m; i++) members[fillAt[groupOf[i]]++] = i;

    // The diagonal is 1.0 by definition.
    for (int i = 0; i < m; i++) S->set(i, i, 1.0);

    for (int a = 0; a < groups; a++) {
        double* x = vectors[first[a]];
        const int* inA = members.data() + start[a];
        int countA = start[a + 1] - start[a];

        // Copies of one vector: their correlation is computed like any other.
        if (countA > 1) {
            double same = normalizedPearsonCorrelation(length, x, x);
            for (int p = 0; p < countA; p++) {
                for (int q = p + 1; q < countA; q++) S->set(inA[p], inA[q], same);
            }
        }

        for (int b = a + 1; b < groups; b++) {
            double* y = vectors[first[b]];
            const int* inB = members.data() + start[b];
            int countB = start[b + 1] - start[b];
            // Group a's first position precedes group b's, so a-then-b is the
            // plain loop's order for that pair; b-then-a differs only in a NaN.
            double ab = normalizedPearsonCorrelation(length, x, y);
            double ba = std::isnan(ab) ? normalizedPearsonCorrelation(length, y, x) : ab;
            for (int p = 0; p < countA; p++) {
                int i = inA[p];
                for (int q = 0; q < countB; q++) {
                    int j = inB[q];
                    if (i < j) {
                        S->set(i, j, ab);
                    } else {
                        S->set(j, i, ba);
                    }
                }
            }
        }
    }

    return result.release();
}
