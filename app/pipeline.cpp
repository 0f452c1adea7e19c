#include "app/pipeline.h"

#include <limits.h>
#include <math.h>
#include <stdio.h>

// True when the option was not given or its text fits an int.
static bool fitsInt(const char* orig) {
    return orig == NULL || cmdline_parser_fits_int(orig);
}

// Refuses an integer option whose text lies beyond int, naming the range the
// option accepts. Returns 1.
static int refuseBeyondInt(const char* name, const char* orig, int low) {
    fprintf(stderr,
            "Invalid value for --%s: %s (must be a whole number from %d to %d). Aborting.\n",
            name, orig, low, INT_MAX);
    return 1;
}

int checkOptionValues(const struct tobrin_args_info* args_info) {
    if (!fitsInt(args_info->members_orig)) {
        return refuseBeyondInt("members", args_info->members_orig, 0);
    }
    if (args_info->members_arg < 0) {
        fprintf(stderr, "Invalid value for --members: %d (must be at least 0). Aborting.\n",
                args_info->members_arg);
        return 1;
    }
    if (!fitsInt(args_info->kmin_orig)) {
        return refuseBeyondInt("kmin", args_info->kmin_orig, 1);
    }
    if (args_info->kmin_arg < 1) {
        fprintf(stderr, "Invalid value for --kmin: %d (must be at least 1). Aborting.\n",
                args_info->kmin_arg);
        return 1;
    }
    if (!fitsInt(args_info->kmax_orig)) {
        return refuseBeyondInt("kmax", args_info->kmax_orig, args_info->kmin_arg);
    }
    if (args_info->kmax_arg < args_info->kmin_arg) {
        fprintf(stderr,
                "Invalid value for --kmax: %d (must be at least the value of --kmin, %d). "
                "Aborting.\n",
                args_info->kmax_arg, args_info->kmin_arg);
        return 1;
    }
    if (!fitsInt(args_info->iters_orig)) {
        return refuseBeyondInt("iters", args_info->iters_orig, INT_MIN);
    }
    // Outside [0, 1] the updates turn memberships negative or NaN; a NaN
    // fails both comparisons.
    double beta = args_info->beta_arg;
    if (!(beta >= 0.0 && beta <= 1.0)) {
        if (args_info->beta_orig != NULL) {
            fprintf(stderr, "Invalid value for --beta: %s (must be from 0 to 1). Aborting.\n",
                    args_info->beta_orig);
        } else {
            fprintf(stderr, "Invalid value for --beta: %g (must be from 0 to 1). Aborting.\n",
                    beta);
        }
        return 1;
    }
    if (!fitsInt(args_info->maxleaves_orig)) {
        return refuseBeyondInt("maxleaves", args_info->maxleaves_orig, INT_MIN);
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
