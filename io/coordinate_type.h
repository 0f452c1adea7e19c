#ifndef TOBRIN_IO_COORDINATE_TYPE_H
#define TOBRIN_IO_COORDINATE_TYPE_H

// Internal to io/: the type codes that the matrix readers can read.

#include "io/mmio.h"

// True for a coordinate matrix with real or integer entries: every entry is
// a row, a column and one value.
inline bool isReadableCoordinateType(const typecode code) {
    return code[0] == 'M' && code[1] == 'C' && (code[2] == 'R' || code[2] == 'I');
}

#endif
