#include <cmath>

#include "clustering/clustering.h"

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
    // One root of the product: a product that rounding made negative gives
    // NaN, and only an exact zero counts as "no variance".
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
