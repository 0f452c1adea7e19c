#ifndef TOBRIN_CLUSTERING_ALGORITHMS_H
#define TOBRIN_CLUSTERING_ALGORITHMS_H

// Kernel k-means, symmetric NMF and the min-max agglomerative clusterer.

#include "clustering/clustering.h"
#include "matrix/matrix.h"

// Refines the clustering C of K's n objects by batch kernel k-means, K being
// an n x n similarity matrix used only through its mult. Rewrites C's labels
// in place and returns the number of iterations run (at most maxIterations).
// Needs n >= 1 and k >= 1.
int clusterKernelKMeans(Matrix* K, HardClustering* C, int maxIterations);

class WorkPool;

// How the symmetric NMF forms its denominator (H H^T) H. Both give the same
// bits (see matrix/gram_product.h).
enum class DenominatorForm {
    // The fast kernel in row tiles, shared out on a work pool if one is given.
    Tiled,
    // The plain loops on the calling thread: the oracle for tests.
    Plain,
};

// Improves the n x k factor H of the symmetric n x n matrix A ~ H H^T by
// damped multiplicative updates, in place. Returns the number of iterations
// run (at most maxIterations). Needs n >= 1 whenever an iteration runs. An
// entry that is exactly 0, or whose denominator is exactly 0, keeps its
// value in that update, and a factor that overflows does not make its entry
// overflow (clustering/nmf_update.h). The denominator (H H^T) H is summed
// in one fixed order, without forming the n x n matrix H H^T, so the result
// does not depend on the machine.
int clusterNMFSymmetric(Matrix* A, int maxIterations, double beta, DenseMatrix* H);

// The same with the denominator's row tiles shared out on `pool` (null: all
// on the calling thread) and formed as `form` says. The result is the same
// bits for every pool and form.
int clusterNMFSymmetric(Matrix* A, int maxIterations, double beta, DenseMatrix* H, WorkPool* pool,
                        DenominatorForm form = DenominatorForm::Tiled);

// Agglomerates the items of a symmetric similarity matrix W bottom-up, always
// merging the two current clusters X, Y with the largest
// cut(X, Y) / (self(X) * self(Y)). Every merge goes through the virtual merge,
// so that a derived class sees each step as it happens.
class MinMaxClusterer {
public:
    // An empty clusterer: no matrix, no arrays, n and numClusters 0.
    MinMaxClusterer();

    // Cluster b (a current cluster id) joins cluster a; a < b. The score is
    // the linkage value that won; the base operation does not use it.
    virtual void merge(Matrix* W, int a, int b, double similarity);
    // Releases whatever findClusters created.
    virtual ~MinMaxClusterer();
    // Builds n singleton clusters from W and merges until at most minClusters
    // remain; then prints the find and merge times. Each search picks the
    // pair the full scan of findClosestPair would pick, from the best partner
    // kept for every current cluster; bringing those up to date after a merge
    // is done at the start of the next search and counts as find time.
    virtual void findClusters(Matrix* W, int minClusters);

    // Best-scoring pair of current clusters, scanned in the order of active;
    // the first pair wins a tie and a NaN score never wins. Writes the pair
    // through a and b (a < b) only when some score exceeds -10000.0, and
    // returns the best score (-10000.0 when none does). This scans every
    // pair; findClusters reaches the same pair through its per-cluster best
    // partners.
    double findClosestPair(int* a, int* b);

    MinMaxClusterer(const MinMaxClusterer&) = delete;
    MinMaxClusterer& operator=(const MinMaxClusterer&) = delete;

protected:
    // pairSim(x, y), x != y current ids: summed similarity between the items
    // of the two clusters. Cells of ids merged away are stale.
    PairwiseMatrix* pairSim;
    // Number of items (rows of W); items and cluster ids lie in 0..n-1.
    int n;
    // Number of current clusters.
    int numClusters;
    // The first numClusters entries: the current cluster ids, ascending.
    int* active;
    // By cluster id: summed similarity over all ordered pairs of its items.
    double* selfSim;
    // By item: the id of the item's cluster (its smallest item).
    int* label;
    // By cluster id: number of items; 0 for ids merged away.
    int* size;

private:
    void release();
    // Fills the best partner of every current cluster.
    void findAllBestPartners();
    // Brings the best partners up to date after a merged b into a.
    void updateBestPartners(int a, int b);

    // By cluster id, for the current clusters: the partner y > x (a current
    // id) that the scan of x's row picks, i.e. the first y in ascending order
    // with the highest score above -10000.0, or -1 when no y scores above it.
    int* bestPartner;
    // By cluster id: the score of x with bestPartner[x], -10000.0 for none.
    double* bestScore;
};

#endif
