#ifndef TOBRIN_APP_TOBRIN_H
#define TOBRIN_APP_TOBRIN_H

#include "matrix/matrix.h"

// Builds the NMF ensemble of one similarity matrix, its meta-similarity and
// writes the soft hierarchy to outFile. Takes over and deletes `similarity`;
// ids and outFile are borrowed.
void clusterEnsembleNMF(Matrix* similarity, char** ids, int members, int kMin, int kMax,
                        int maxIterations, double beta, char* outFile, int maxLeaves);

#endif
