#ifndef TOBRIN_APP_TOBRIN_H
#define TOBRIN_APP_TOBRIN_H

#include "app/minmax_writer.h"
#include "matrix/matrix.h"

// Builds the NMF ensemble of one similarity matrix, its meta-similarity and
// writes the soft hierarchy to outFile. Takes over and deletes `similarity`;
// ids and outFile are borrowed. Members with equal k are built once, on
// threads of their own; the result does not depend on the number of threads.
// When memory runs out (a count of basis vectors beyond what an int holds
// counts as such), everything made here is released, the matrix included,
// and std::bad_alloc is thrown.
void clusterEnsembleNMF(Matrix* similarity, char** ids, int members, int kMin, int kMax,
                        int maxIterations, double beta, char* outFile, int maxLeaves);

// One ensemble member over the n x n similarity matrix: the ordered start
// into k clusters, kernel k-means, the partition matrix plus 0.01 as the
// start factor, symmetric NMF. The k columns of the final factor are stored
// as new arrays of n doubles in basis[0..k-1], owned by the caller. Prints
// nothing and touches no shared state; the matrix is only read.
void buildEnsembleMember(Matrix* similarity, int n, int k, int maxIterations, double beta,
                         double** basis);

#endif
