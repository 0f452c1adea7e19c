#ifndef TOBRIN_APP_TOBRIN_H
#define TOBRIN_APP_TOBRIN_H

#include "app/minmax_writer.h"
#include "app/output_file.h"
#include "matrix/matrix.h"

// Builds the NMF ensemble of one similarity matrix, its meta-similarity and
// writes the soft hierarchy into the output file, which the caller has
// created (OutputFile::create) and which is finished here. Takes over and
// deletes `similarity`; ids and output are borrowed. Members with equal k are
// built once, and members and the row tiles of their products run on all
// the processors available; the result does not depend on their number.
// When memory runs out, or the work would not fit (a count of basis vectors
// beyond what an int holds counts as such), everything made here is
// released, the matrix included, and std::bad_alloc is thrown. Returns false
// when a similarity, share or membership of the tree is NaN or infinite:
// then nothing is written under the output's name (MinMaxWriter).
bool clusterEnsembleNMF(Matrix* similarity, char** ids, int members, int kMin, int kMax,
                        int maxIterations, double beta, OutputFile* output, int maxLeaves);

// Bytes that clusterEnsembleNMF needs at least besides its input matrix, of
// n rows, whatever k values from kMin up it draws. Draws nothing.
double clusterEnsembleLeastMemoryNeed(int n, int members, int kMin);

// One ensemble member over the n x n similarity matrix: the ordered start
// into k clusters, kernel k-means, the partition matrix plus 0.01 as the
// start factor, symmetric NMF. The k columns of the final factor are stored
// as new arrays of n doubles in basis[0..k-1], owned by the caller. Prints
// nothing and touches no shared state; the matrix is only read.
void buildEnsembleMember(Matrix* similarity, int n, int k, int maxIterations, double beta,
                         double** basis);

#endif
