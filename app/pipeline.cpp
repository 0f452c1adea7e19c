#include "app/pipeline.h"

#include <math.h>
#include <stdio.h>

int checkOptionValues(const struct tobrin_args_info* args_info) {
    if (args_info->members_arg < 0) {
        fprintf(stderr, "Invalid value for --members: %d (must be at least 0). Aborting.\n",
                args_info->members_arg);
        return 1;
    }
    if (args_info->kmin_arg < 1) {
        fprintf(stderr, "Invalid value for --kmin: %d (must be at least 1). Aborting.\n",
                args_info->kmin_arg);
        return 1;
    }
    if (args_info->kmax_arg < args_info->kmin_arg) {
        fprintf(stderr,
                "Invalid value for --kmax: %d (must be at least the value of --kmin, %d). "
                "Aborting.\n",
                args_info->kmax_arg, args_info->kmin_arg);
        return 1;
    }
    return 0;
}

bool makeNonNegative(Matrix* matrix, double min, double max) {
    // A minimum that is not a number is not below 0.0 and leaves the matrix.
    if (!(min < 0.0)) {
        return false;
    }
    printf("Apply normalization to ensure matrix is non-negative...");
    // Below -1 the zero-one mapping would leave negative values, so such a
    // minimum takes normalizeMinMax too. A maximum that is not a number is
    // neither above nor at most 1.0 and takes normalizeZeroOne.
    bool useMinMax;
    if (max > 1.0) {
        useMinMax = true;
    } else if (isnan(max)) {
        useMinMax = false;
    } else {
        useMinMax = min < -1.0;
    }
    if (useMinMax) {
        normalizeMinMax(matrix);
    } else {
        normalizeZeroOne(matrix);
    }
    printf("range=[%.2f,%.2f]\n", matrixMin(matrix), matrixMax(matrix));
    return true;
}
