#ifndef TOBRIN_CLUSTERING_NMF_UPDATE_H
#define TOBRIN_CLUSTERING_NMF_UPDATE_H

// The update of one entry of the symmetric NMF factor.

#include <cmath>

// The update of an entry h whose factor overflows to infinity although the
// entry it makes is in range: h's row of H has become so small (after the
// swings of --beta 1) that the denominator, about h times the sum of
// squares of h's column, is tiny, while the numerator holds the large
// similarities to other objects. With h = m * 2^p (m in [0.5, 1)), it is
// ((beta * numerator) / (denominator * 2^-p) + (1 - beta) * 2^p) * m: each
// step is the step of the ordinary expression scaled by an exact power of
// two. Where denominator * 2^-p overflows in turn (h subnormal, and the
// denominator not tiny while the numerator is near the top of the double
// range), the numerator takes the scale instead:
// ((beta * numerator) * 2^p / denominator + (1 - beta) * 2^p) * m.
// For every input whose ordinary factor (beta * numerator) / denominator +
// (1 - beta) overflows (the inputs nmfUpdatedEntry hands it), with beta in
// [0, 1], the result is then that expression evaluated without the overflow,
// infinite where the numerator is; except that an entry of 2^1023 or more
// may come out infinite, as the scaled sum before the last step overflows
// there first. Where the factor does not overflow, a scaled step may be
// rounded among the subnormals and the result differ from the ordinary one.
// Needs h finite and not 0, and the denominator not 0.
inline double nmfUpdatedEntryScaled(double h, double numerator, double denominator, double beta) {
    int p = 0;
    double m = std::frexp(h, &p);
    double scaledDenominator = std::ldexp(denominator, -p);
    if (std::isinf(scaledDenominator)) {
        return (std::ldexp(beta * numerator, p) / denominator + std::ldexp(1.0 - beta, p)) * m;
    }
    return ((beta * numerator) / scaledDenominator + std::ldexp(1.0 - beta, p)) * m;
}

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
// Where the factor alone overflows, the entry is the scaled form's.
inline double nmfUpdatedEntry(double h, double numerator, double denominator, double beta) {
    if (h == 0.0 || denominator == 0.0) return h;
    double factor = (beta * numerator) / denominator + (1.0 - beta);
    if (std::isinf(factor)) return nmfUpdatedEntryScaled(h, numerator, denominator, beta);
    return factor * h;
}

#endif
