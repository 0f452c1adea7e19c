#include "clustering/algorithms.h"

#include <cassert>
#include <cstdio>

#include "matrix/util.h"

// The score every pair must beat to be chosen.
static const double kNoScore = -10000.0;

MinMaxClusterer::MinMaxClusterer()
    : pairSim(nullptr),
      n(0),
      numClusters(0),
      active(nullptr),
      selfSim(nullptr),
      label(nullptr),
      size(nullptr) {}

MinMaxClusterer::~MinMaxClusterer() {
    release();
}

void MinMaxClusterer::release() {
    if (pairSim != nullptr) {
        delete pairSim;
        pairSim = nullptr;
    }
    if (selfSim != nullptr) {
        delete[] selfSim;
        selfSim = nullptr;
    }
    if (active != nullptr) {
        delete[] active;
        active = nullptr;
    }
    if (size != nullptr) {
        delete[] size;
        size = nullptr;
    }
    if (label != nullptr) {
        delete[] label;
        label = nullptr;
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
    for (int i = 0; i < n; i++) {
        label[i] = i;
        size[i] = 1;
        active[i] = i;
        selfSim[i] = W->get(i, i);
    }

    double findTime = 0.0;
    double mergeTime = 0.0;
    Timer timer;
    // At least two current clusters are needed for a merge, also when
    // minClusters is below 1.
    while (numClusters > minClusters && numClusters >= 2) {
        timer.start();
        // When no pair scores above the starting value (every score NaN),
        // the first two current clusters are merged, so that the ids stay
        // valid and the agglomeration still comes down to minClusters.
        int a = active[0];
        int b = active[1];
        double best = findClosestPair(&a, &b);
        timer.stop();
        findTime += timer.time();

        timer.start();
        merge(W, a, b, best);
        timer.stop();
        mergeTime += timer.time();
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
