#include <cfloat>
#include <cmath>

#include "clustering/clustering.h"

namespace {

// A vector whose one-pass variance is not above the rounding error of its
// moments counts as constant: for non-negative values that error stays
// below about (3N + 2) 2^-53 Sxx / N, which 4 N DBL_EPSILON covers. Such a
// vector is uniform to about six digits (an empty cluster's column, say),
// and what its variance holds is noise that would divide other noise.
bool constantUpToRounding(double variance, double sumOfSquares, double count) {
    return variance <= (sumOfSquares / count) * (4.0 * count * DBL_EPSILON);
}

}  // namespace

double pearsonCorrelation(int n, double* x, double* y) {
    double sx = 0.0;
    double sy = 0.0;
    double sxy = 0.0;
    double sxx = 0.0;
    double syy = 0.0;
    for (int i = 0; i < n; i++) {
        sx += x[i];
        sy += y[i];
        sxy += x[i] * y[i];
        sxx += x[i] * x[i];
        syy += y[i] * y[i];
    }
    double count = static_cast<double>(n);
    double mx = sx / count;
    double my = sy / count;
    double vx = sxx / count - mx * mx;
    double vy = syy / count - my * my;
    // A constant vector correlates with nothing, whatever the other vector.
    if (constantUpToRounding(vx, sxx, count) || constantUpToRounding(vy, syy, count)) {
        return 0.0;
    }
    // One root of the product; an exact zero (the product of two tiny
    // variances can underflow) still gives 0.0.
    double d = std::sqrt(vx * vy);
    if (d == 0.0) {
        return 0.0;
    }
    return (sxy / count - mx * my) / d;
}

double normalizedPearsonCorrelation(int n, double* x, double* y) {
    return (pearsonCorrelation(n, x, y) + 1.0) * 0.5;
}

PairwiseMatrix* buildNormalizedPearsonMatrix(int m, int length, double** vectors) {
    PairwiseMatrix* result = new PairwiseMatrix(m);
    Matrix* S = result;
    for (int i = 0; i < m; i++) {
        S->set(i, i, 1.0);
        for (int j = i + 1; j < m; j++) {
            S->set(i, j, normalizedPearsonCorrelation(length, vectors[i], vectors[j]));
        }
    }
    return result;
}
