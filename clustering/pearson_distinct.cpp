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
    int* table = new int[slots];  // group number + 1, 0 for a free slot
    std::uint64_t* groupHash = new std::uint64_t[m > 0 ? m : 1];
    for (std::size_t s = 0; s < slots; s++) table[s] = 0;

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

    delete[] groupHash;
    delete[] table;
    return groups;
}

}  // namespace

PairwiseMatrix* buildNormalizedPearsonMatrixDistinct(int m, int length, double** vectors) {
    PairwiseMatrix* result = new PairwiseMatrix(m);
    Matrix* S = result;
    if (m <= 0) {
        return result;
    }

    int* groupOf = new int[m];
    int* first = new int[m];
    int groups = groupByBits(m, length, vectors, groupOf, first);

    // The positions of each group, ascending: members[start[g] .. start[g+1]-1].
    int* start = new int[groups + 1];
    int* members = new int[m];
    for (int g = 0; g <= groups; g++) start[g] = 0;
    for (int i = 0; i < m; i++) start[groupOf[i] + 1]++;
    for (int g = 0; g < groups; g++) start[g + 1] += start[g];
    int* fillAt = new int[groups];
    for (int g = 0; g < groups; g++) fillAt[g] = start[g];
    for (int i = 0; i < m; i++) members[fillAt[groupOf[i]]++] = i;
    delete[] fillAt;

    // The diagonal is 1.0 by definition.
    for (int i = 0; i < m; i++) S->set(i, i, 1.0);

    for (int a = 0; a < groups; a++) {
        double* x = vectors[first[a]];
        const int* inA = members + start[a];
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
            const int* inB = members + start[b];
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

    delete[] members;
    delete[] start;
    delete[] first;
    delete[] groupOf;
    return result;
}
