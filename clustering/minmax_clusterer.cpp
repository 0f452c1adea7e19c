#include <cassert>
#include <cstdio>

#include "clustering/algorithms.h"
#include "matrix/util.h"

namespace {

// The score every pair must beat to be chosen.
const double kNoScore = -10000.0;

// Deletes an array of the clusterer and leaves its pointer null.
template <typename T>
void freeArray(T*& array) {
    delete[] array;
    array = nullptr;
}

// The linkage score of current clusters x < y, with the very expression the
// full scan uses, so that both produce the same bits.
inline double pairScore(const PairwiseMatrix* pairSim, const double* selfSim, int x, int y) {
    return pairSim->PairwiseMatrix::get(x, y) / (selfSim[x] * selfSim[y]);
}

// The best partner of active[p] among active[p+1..count-1]: the first with
// the highest score above -10000.0 (a NaN score never wins). Writes it
// through partner (-1 for none) and returns its score (-10000.0 for none).
double bestInRow(const PairwiseMatrix* pairSim, const double* selfSim, const int* active, int count,
                 int p, int* partner) {
    int x = active[p];
    double best = kNoScore;
    *partner = -1;
    for (int q = p + 1; q < count; q++) {
        int y = active[q];
        double score = pairScore(pairSim, selfSim, x, y);
        if (score > best) {
            best = score;
            *partner = y;
        }
    }
    return best;
}

}  // namespace

MinMaxClusterer::MinMaxClusterer()
    : pairSim(nullptr),
      n(0),
      numClusters(0),
      active(nullptr),
      selfSim(nullptr),
      label(nullptr),
      size(nullptr),
      bestPartner(nullptr),
      bestScore(nullptr) {}

MinMaxClusterer::~MinMaxClusterer() {
    release();
}

void MinMaxClusterer::release() {
    delete pairSim;
    pairSim = nullptr;
    freeArray(selfSim);
    freeArray(active);
    freeArray(size);
    freeArray(label);
    freeArray(bestPartner);
    freeArray(bestScore);
}

void MinMaxClusterer::findAllBestPartners() {
    for (int p = 0; p < numClusters; p++) {
        int x = active[p];
        bestScore[x] = bestInRow(pairSim, selfSim, active, numClusters, p, &bestPartner[x]);
    }
}

// Only the scores that involve a changed: row a itself, and the score of
// every x < a with a. Every other pair kept its cut and both self sums, so
// its score is still the one cached. Row b is gone, and a row whose partner
// was a or b has lost its best entry, so it is scanned again; any other row
// x < a keeps its best unless its new score with a beats it, or ties it at
// an earlier position (a before the old partner).
void MinMaxClusterer::updateBestPartners(int a, int b) {
    for (int p = 0; p < numClusters; p++) {
        int x = active[p];
        int partner = bestPartner[x];
        if (x == a || partner == a || partner == b) {
            bestScore[x] = bestInRow(pairSim, selfSim, active, numClusters, p, &bestPartner[x]);
        } else if (x < a) {
            double score = pairScore(pairSim, selfSim, x, a);
            if (score > bestScore[x] || (score == bestScore[x] && partner >= 0 && a < partner)) {
                bestScore[x] = score;
                bestPartner[x] = a;
            }
        }
    }
}

double MinMaxClusterer::findClosestPair(int* a, int* b) {
    double best = kNoScore;
    for (int p = 0; p < numClusters; p++) {
        int x = active[p];
        for (int q = p + 1; q < numClusters; q++) {
            int y = active[q];
            double score = pairSim->get(x, y) / (selfSim[x] * selfSim[y]);
            if (score > best) {
                best = score;
                *a = x;
                *b = y;
            }
        }
    }
    return best;
}

void MinMaxClusterer::findClusters(Matrix* W, int minClusters) {
    // A second run starts afresh instead of leaking the first run's state.
    release();

    n = W->rows;
    numClusters = n;
    pairSim = new PairwiseMatrix(n);
    pairSim->assign(W);

    label = new int[n];
    selfSim = new double[n];
    size = new int[n];
    active = new int[n];
    bestPartner = new int[n];
    bestScore = new double[n];
    for (int i = 0; i < n; i++) {
        label[i] = i;
        size[i] = 1;
        active[i] = i;
        selfSim[i] = W->get(i, i);
    }

    double findTime = 0.0;
    double mergeTime = 0.0;
    Timer timer;
    // The pair merged by the previous step; -1 before the first.
    int lastA = -1;
    int lastB = -1;
    // At least two current clusters are needed for a merge, also when
    // minClusters is below 1.
    while (numClusters > minClusters && numClusters >= 2) {
        timer.start();
        // The best partners are filled at the first search and brought up to
        // date with the previous merge at every later one, so this upkeep is
        // part of the find time (after the last merge there is none).
        if (lastA < 0) {
            findAllBestPartners();
        } else {
            updateBestPartners(lastA, lastB);
        }
        // The best row, the first on a tie, holds the first pair of the full
        // scan with the highest score. When no pair scores above the starting
        // value (every score NaN), the first two current clusters are merged,
        // so that the ids stay valid and the agglomeration still comes down
        // to minClusters.
        int a = active[0];
        int b = active[1];
        double best = kNoScore;
        for (int p = 0; p < numClusters; p++) {
            int x = active[p];
            if (bestScore[x] > best) {
                best = bestScore[x];
                a = x;
                b = bestPartner[x];
            }
        }
        timer.stop();
        findTime += timer.time();

        timer.start();
        merge(W, a, b, best);
        timer.stop();
        mergeTime += timer.time();
        lastA = a;
        lastB = b;
    }

    printf("Time(sec): find=%.3f merge=%.3f\n", findTime, mergeTime);
}

void MinMaxClusterer::merge(Matrix* W, int a, int b, double similarity) {
    (void)similarity;
    assert(a != b && "a cluster cannot merge with itself");

    // Remove b from the active list, keeping the others in order.
    for (int p = 0; p < numClusters; p++) {
        if (active[p] == b) {
            for (int q = p + 1; q < numClusters; q++) {
                active[q - 1] = active[q];
            }
            break;
        }
    }

    for (int i = 0; i < n; i++) {
        if (label[i] == b) {
            label[i] = a;
        }
        pairSim->set(a, i, 0.0);
    }

    size[a] = size[a] + size[b];
    size[b] = 0;
    selfSim[a] = 0.0;
    selfSim[b] = 0.0;

    // Sum the merged cluster's self-similarity and its cuts with every other
    // cluster afresh from W over its items.
    for (int i = 0; i < n; i++) {
        if (label[i] != a) {
            continue;
        }
        for (int j = 0; j < n; j++) {
            double w = W->get(i, j);
            if (label[j] == a) {
                selfSim[a] += w;
            } else {
                pairSim->add(a, label[j], w);
            }
        }
    }

    numClusters = numClusters - 1;
}
