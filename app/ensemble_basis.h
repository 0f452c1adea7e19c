#ifndef TOBRIN_APP_ENSEMBLE_BASIS_H
#define TOBRIN_APP_ENSEMBLE_BASIS_H

// The ensemble's members and their basis vectors, with the ways of saving
// work made selectable, so that every shortcut can be compared with the
// plain computation. Every setting gives the same bits.

#include <memory>
#include <vector>

#include "clustering/algorithms.h"
#include "matrix/matrix.h"

class OutputFile;
class WorkPool;

struct EnsembleSettings {
    // Threads that build the members and share the row tiles of their
    // products; 0 means one per processor available to the process.
    int threads;
    // Members with equal k have equal basis vectors (each starts from the
    // ordered clustering and nothing after the k draw is random), so each
    // distinct k is built once and its vectors serve every member with it.
    bool reuseEqualMembers;
    // The meta-similarity from one correlation per pair of distinct vectors
    // instead of one per pair of positions.
    bool distinctMetaSimilarity;
    // How the symmetric NMF forms its denominator.
    DenominatorForm denominator;
};

// Everything on: all processors, reuse, distinct correlations, tiled product.
EnsembleSettings fastEnsembleSettings();
// Everything off: one thread, every member built, every correlation
// computed, the denominator by the plain loops.
EnsembleSettings plainEnsembleSettings();

// The basis vectors of an ensemble, stored member after member and column
// after column. Each is a column of a member's final factor, kept here;
// members that were built once for all with their k share the same vectors.
class EnsembleBasis {
public:
    // Number of basis vectors (the sum of the members' k).
    int count() const { return static_cast<int>(slots_.size()); }
    // The count() vectors, n doubles each, valid while this object lives.
    double** vectors() { return slots_.data(); }

private:
    friend class EnsembleRun;
    std::vector<std::unique_ptr<DenseMatrix>> factors_;
    std::vector<double*> slots_;
};

// Builds the members with the given k values (members of them) and
// returns their basis vectors. Writes the progress dots (before members 0,
// 25, 50, ...) to standard output, flushing each. The similarity matrix is
// only read. When memory runs out, everything made here is released and
// std::bad_alloc is thrown, after all threads have stopped.
EnsembleBasis buildEnsembleBasis(const EnsembleSettings& settings, Matrix* similarity, int members,
                                 const int* kValues, int maxIterations, double beta);

// One member's final factor: the ordered start into k clusters, kernel
// k-means, the partition matrix plus 0.01, symmetric NMF (its denominator's
// tiles shared out on `pool` when one is given). The matrix is only read.
std::unique_ptr<DenseMatrix> buildMemberFactor(Matrix* similarity, int k, int maxIterations,
                                               double beta, WorkPool* pool, DenominatorForm form);

// One k value of an ensemble and the number of its members that have it.
struct KValueCount {
    int k;
    int members;
};

// Bytes an ensemble needs at its peak besides its input matrix: the members'
// factors, the work of the members that run at once, and later the
// meta-similarity with the clusterer's copy of it. The ensemble is given by
// its distinct k values with their counts, in any order. Counted in 64 bits
// and doubles, so that no count of members and k values overflows.
double ensembleMemoryNeed(const EnsembleSettings& settings, int n,
                          const std::vector<KValueCount>& distinctK);

// The same for an ensemble with these k values, one per member.
double ensembleMemoryNeed(const EnsembleSettings& settings, int n, int members, const int* kValues);

// The least of the above over every draw of k values from kMin up and
// every number of threads: every member at kMin, on one thread. Needs no k
// value drawn or stored.
double ensembleLeastMemoryNeed(const EnsembleSettings& settings, int n, int members, int kMin);

// The most threads, up to those of the settings, with which the ensemble of
// these k values fits in the memory within reach (matrix/memory_room.h):
// its need with that many threads plus the address space of their helpers
// (matrix/work_pool.h). 0 when it does not fit even on one thread. The
// results do not depend on the number of threads.
int ensembleThreadsWithinReach(const EnsembleSettings& settings, int n, int members,
                               const int* kValues);

// clusterEnsembleNMF with the given settings.
bool clusterEnsembleNMFWith(const EnsembleSettings& settings, Matrix* similarity, char** ids,
                            int members, int kMin, int kMax, int maxIterations, double beta,
                            OutputFile* output, int maxLeaves);

// Number of processors this process may run on (at least 1).
int availableProcessors();

#endif
