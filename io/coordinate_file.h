#ifndef TOBRIN_IO_COORDINATE_FILE_H
#define TOBRIN_IO_COORDINATE_FILE_H

// Internal to io/: what the matrix readers share at the start of a file.

#include <cstddef>

#include "io/holders.h"
#include "io/mmio.h"

// True for a coordinate matrix with real or integer entries: every entry is
// a row, a column and one value.
inline bool isReadableCoordinateType(const typecode code) {
    return code[0] == 'M' && code[1] == 'C' && (code[2] == 'R' || code[2] == 'I');
}

// Opens a matrix file and reads its banner and size line. Returns the open
// stream, positioned at the first entry, with the type code and the three
// sizes filled in; or, after printing the reader's message for a missing or
// invalid file (including any type other than real or integer coordinates,
// negative sizes and a row or column count of INT_MAX), null.
FileHolder openCoordinateFile(const char* path, typecode code, int* rows, int* cols, int* entries);

// Prints the invalid-file message and returns null.
std::nullptr_t invalidCoordinateFile(const char* path);

#endif
