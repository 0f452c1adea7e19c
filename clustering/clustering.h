#ifndef TOBRIN_CLUSTERING_CLUSTERING_H
#define TOBRIN_CLUSTERING_CLUSTERING_H

// Hard clusterings and their partition matrices, and the normalised Pearson
// similarity between vectors.

#include "matrix/matrix.h"

// Assigns each of n objects to one of k clusters through one label per
// object: a cluster number in 0..k-1, or -1 for an object in no cluster.
class HardClustering {
public:
    int k;
    int n;
    int* labels;

    // Note the argument order (n, k). Every label starts at -1.
    HardClustering(int n, int k);
    ~HardClustering();

    // Number of objects whose label equals c.
    int getClusterSize(int c) const;
    // True when no object has label c.
    bool isEmpty(int c) const;
    // True when some cluster 0..k-1 has no object; false when k <= 0.
    bool hasEmpty() const;
    // "HardClustering(k=2)=[0,1,0]" and a newline, on standard output.
    void print() const;
    // One line per cluster, "C0(2):{0,2,}", on standard output.
    void printFormatted() const;

    HardClustering(const HardClustering&) = delete;
    HardClustering& operator=(const HardClustering&) = delete;
};

// Ordered start: object i gets label i mod k. Needs k >= 1 and n >= 0.
HardClustering* initOrderedClustering(int n, int k);
void initOrderedClustering(HardClustering* C);

// Random start: draws all labels uniformly from 0..k-1 until no cluster is
// empty. Needs k >= 1 and n >= k.
HardClustering* initRandomClustering(int n, int k);
void initRandomClustering(HardClustering* C);

// Writes the n x k indicator matrix of C into P (which is cleared first):
// P(i, labels[i]) = 1.0 for every label within 0..k-1.
void buildPartitionMatrix(HardClustering* C, Matrix* P);

// Pearson correlation of the first n values of x and y from population
// moments in one pass; 0.0 when either vector is constant up to the rounding
// of its moments (variance <= (Sxx / n) * 4 n DBL_EPSILON) or the
// denominator is exactly 0.
double pearsonCorrelation(int n, double* x, double* y);
// The correlation mapped from [-1, 1] onto [0, 1].
double normalizedPearsonCorrelation(int n, double* x, double* y);
// The m x m matrix of normalised correlations between m vectors of the given
// length, 1.0 on the diagonal. The caller owns the result.
PairwiseMatrix* buildNormalizedPearsonMatrix(int m, int length, double** vectors);
// The same matrix, cell for cell and bit for bit, with one correlation per
// pair of distinct vectors: vectors with the same bits are recognised and
// their correlations are computed once. The caller owns the result.
PairwiseMatrix* buildNormalizedPearsonMatrixDistinct(int m, int length, double** vectors);

#endif
