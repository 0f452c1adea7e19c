/*
 * Keeps one label array per HardClustering and fills it in place: the constructor sets every label
 * to -1, an ordered or random start checks its preconditions and then writes the first assignment,
 * and the queries and printers rescan the labels on each call without caching anything.
 * buildPartitionMatrix turns those labels into a 0/1 matrix and skips any label outside 0..k-1.
 */
#include <cstdio>

#include "clustering/clustering.h"
#include "clustering/require.h"
#include "matrix/util.h"

HardClustering::HardClustering(int n, int k) : k(k), n(n), labels(nullptr) {
    requireThat(n >= 0, "HardClustering: the number of objects must be at least 0 (n=%d)", n);
    labels = new int[n];
    for (int i = 0; i < n; i++) {
        labels[i] = -1;
    }
}

HardClustering::~HardClustering() {
    delete[] labels;
}

int HardClustering::getClusterSize(int c) const {
    int count = 0;
    for (int i = 0; i < n; i++) {
        if (labels[i] == c) {
            count++;
        }
    }
    return count;
}

bool HardClustering::isEmpty(int c) const {
    for (int i = 0; i < n; i++) {
        if (labels[i] == c) {
            return false;
        }
    }
    return true;
}

// Each isEmpty call rescans all n labels, so this check costs up to k times n comparisons.
bool HardClustering::hasEmpty() const {
    for (int c = 0; c < k; c++) {
        if (isEmpty(c)) {
            return true;
        }
    }
    return false;
}

void HardClustering::print() const {
    printf("HardClustering(k=%d)=[", k);
    for (int i = 0; i < n; i++) {
        if (i > 0) {
            putchar(',');
        }
        printf("%d", labels[i]);
    }
    printf("]\n");
}

void HardClustering::printFormatted() const {
    for (int c = 0; c < k; c++) {
        printf("C%d(%d):{", c, getClusterSize(c));
        for (int i = 0; i < n; i++) {
            if (labels[i] == c) {
                printf("%d,", i);
            }
        }
        printf("}\n");
    }
}

namespace {

// The ordered start computes i mod k, so it needs at least one cluster.
void requireOrderedStart(int n, int k) {
    requireThat(k >= 1 && n >= 0, "initOrderedClustering: needs k >= 1 and n >= 0 (n=%d, k=%d)", n,
                k);
}

// The random start redraws until no cluster is empty, which can only end
// when there are at least as many objects as clusters.
void requireRandomStart(int n, int k) {
    requireThat(k >= 1 && n >= k, "initRandomClustering: needs k >= 1 and n >= k (n=%d, k=%d)", n,
                k);
}

// With n = 5 and k = 2 the labels become 0, 1, 0, 1, 0, so every cluster gets an object once n >=
// k.
void orderLabels(HardClustering* C) {
    for (int i = 0; i < C->n; i++) {
        C->labels[i] = i % C->k;
    }
}

// Every retry redraws all labels rather than repairing only the empty clusters, so the number of
// rounds is random; the checked precondition n >= k is what makes an ending possible.
void drawLabels(HardClustering* C) {
    do {
        fillRandomInts(C->labels, C->n, 0, C->k - 1);
    } while (C->hasEmpty());
}

}  // namespace

HardClustering* initOrderedClustering(int n, int k) {
    requireOrderedStart(n, k);
    HardClustering* C = new HardClustering(n, k);
    orderLabels(C);
    return C;
}

void initOrderedClustering(HardClustering* C) {
    requireOrderedStart(C->n, C->k);
    orderLabels(C);
}

HardClustering* initRandomClustering(int n, int k) {
    requireRandomStart(n, k);
    HardClustering* C = new HardClustering(n, k);
    drawLabels(C);
    return C;
}

void initRandomClustering(HardClustering* C) {
    requireRandomStart(C->n, C->k);
    drawLabels(C);
}

void buildPartitionMatrix(HardClustering* C, Matrix* P) {
    // Clearing first matters: a row whose label is -1 or out of range must end up all zero, not
    // keep a 1 from an earlier use of P.
    P->fill(0.0);
    for (int i = 0; i < C->n; i++) {
        int c = C->labels[i];
        if (c >= 0 && c < C->k) {
            P->set(i, c, 1.0);
        }
    }
}
