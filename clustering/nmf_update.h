#ifndef TOBRIN_CLUSTERING_NMF_UPDATE_H
#define TOBRIN_CLUSTERING_NMF_UPDATE_H

// The update of one entry of the symmetric NMF factor.

// The entry h of H after one update, given its numerator (A H)(i, c) and its
// denominator ((H H^T) H)(i, c): ((beta * numerator) / denominator +
// (1 - beta)) * h, with no epsilon and no clamping. Two entries keep their
// value, where that product would make a NaN that the next products spread
// to every entry:
// - an entry that is exactly 0, which any finite factor leaves 0; its
//   denominator may be tiny but not 0 (subnormal, while the numerator is
//   large), and the infinite factor times 0 would be NaN;
// - an entry whose denominator is exactly 0 (its object's row of H has
//   become 0, or so small that the products underflow): the factor would be
//   0/0 or infinite.
inline double nmfUpdatedEntry(double h, double numerator, double denominator, double beta) {
    if (h == 0.0 || denominator == 0.0) return h;
    return ((beta * numerator) / denominator + (1.0 - beta)) * h;
}

#endif
