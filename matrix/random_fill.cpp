// Uniform random fills on top of the MT19937 generator, seeded from the
// clock on first use.

#include <cstdlib>
#include <ctime>

#include "matrix/randmt.h"
#include "matrix/util.h"

bool uniformInitialized = false;

namespace {

// 2.328306437080794e-10: seven units in the last place below the double
// nearest to 1 / (2^32 - 1), so that the largest word maps below 1.0.
const double UNIT_SCALE = 0x1.00000000FFFF9p-32;

}  // namespace

void initRandom() {
    srand(static_cast<unsigned int>(time(nullptr)));
    int r = rand();
    seedMT(static_cast<unsigned long>(r));
    uniformInitialized = true;
}

void fillRandomUnif(double* a, int n) {
    if (!uniformInitialized) {
        initRandom();
    }
    for (int i = 0; i < n; i++) {
        a[i] = static_cast<double>(randomMT()) * UNIT_SCALE;
    }
}

void fillRandomInts(int* a, int n, int lo, int hi) {
    if (!uniformInitialized) {
        initRandom();
    }
    double d = static_cast<double>(hi - lo);
    for (int i = 0; i < n; i++) {
        double u = static_cast<double>(randomMT()) * UNIT_SCALE;
        a[i] = lo + static_cast<int>(u * d + 0.5);
    }
}
