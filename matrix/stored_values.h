#ifndef TOBRIN_MATRIX_STORED_VALUES_H
#define TOBRIN_MATRIX_STORED_VALUES_H

// Internal to matrix/: the whole-matrix fill, add and scale of the classes
// that keep their stored cells in one array.

#include <cstddef>

inline void fillValues(double* values, std::size_t count, double x) {
    for (std::size_t p = 0; p < count; p++) {
        values[p] = x;
    }
}

inline void addToValues(double* values, std::size_t count, double x) {
    for (std::size_t p = 0; p < count; p++) {
        values[p] = values[p] + x;
    }
}

inline void scaleValues(double* values, std::size_t count, double x) {
    for (std::size_t p = 0; p < count; p++) {
        values[p] = values[p] * x;
    }
}

#endif
