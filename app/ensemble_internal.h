#ifndef TOBRIN_APP_ENSEMBLE_INTERNAL_H
#define TOBRIN_APP_ENSEMBLE_INTERNAL_H

// The ensemble generation with its ways of saving work made selectable, so
// that every shortcut can be compared with the plain computation. Each
// setting leaves every output byte unchanged (with the BLAS on one thread).

#include "clustering/nmf_internal.h"
#include "matrix/matrix.h"

struct EnsembleSettings {
    // Threads that build the members; 0 means one per processor available to
    // the process. With 1 thread and no reuse the members are built one
    // after another in member order, exactly as the plain loop does.
    int threads;
    // Members with equal k have equal basis vectors (each starts from the
    // ordered clustering and nothing after the k draw is random), so each
    // distinct k is built once and copied to the other members with that k.
    bool reuseEqualMembers;
    // The meta-similarity from one correlation per pair of distinct vectors
    // instead of one per pair of positions.
    bool distinctMetaSimilarity;
    // How the symmetric NMF forms its denominator (H H^T) H.
    GramProductForm gramProduct;
};

// Everything on: all processors, reuse, distinct correlations, blocked product.
EnsembleSettings fastEnsembleSettings();
// Everything off: one thread, every member built, every correlation
// computed, the n x n matrix H H^T formed in full.
EnsembleSettings plainEnsembleSettings();

// clusterEnsembleNMF with the given settings.
void clusterEnsembleNMFWith(const EnsembleSettings& settings, Matrix* similarity, char** ids,
                            int members, int kMin, int kMax, int maxIterations, double beta,
                            char* outFile, int maxLeaves);

// The basis vectors of `members` members with the given k values, stored
// member after member and column after column into vectors[0 .. sum of k - 1]
// (each a new array of n doubles, owned by the caller). Writes the progress
// dots (before members 0, 25, 50, ...) to standard output, flushing each.
// The similarity matrix is only read. When memory runs out, every vector
// made so far is released, the slots are set to null and std::bad_alloc is
// thrown, after all threads have ended.
void buildEnsembleBasis(const EnsembleSettings& settings, Matrix* similarity, int members,
                        const int* kValues, int maxIterations, double beta, double** vectors);

// buildEnsembleMember with the NMF denominator formed as `form` says.
void buildEnsembleMemberWith(Matrix* similarity, int n, int k, int maxIterations, double beta,
                             GramProductForm form, double** basis);

// Number of processors this process may run on (at least 1).
int availableProcessors();

#endif
