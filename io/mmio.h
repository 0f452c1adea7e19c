#ifndef TOBRIN_IO_MMIO_H
#define TOBRIN_IO_MMIO_H

// Matrix Market routines: the banner and size readers, the type code and
// the readers of coordinate entries and whole coordinate files.
//
// Arrays and strings handed out by these routines are allocated with malloc
// and belong to the caller, who releases them with free.
//
// Every integer these routines read (sizes, indices) must fit in an int;
// one that does not makes the input unusable (MM_EARLY_END, -1 for
// mm_read_unsymmetric_sparse).

#include <cstdio>

// The four letters made of the banner words two to five (no terminator):
//   [0] object:   'M' matrix
//   [1] format:   'C' coordinate, 'A' array
//   [2] field:    'R' real, 'C' complex, 'P' pattern, 'I' integer
//   [3] symmetry: 'G' general, 'S' symmetric, 'H' hermitian, 'K' skew-symmetric
// Defined only after mm_read_banner returned MM_SUCCESS.
typedef char typecode[4];

// Result codes of the mm_ routines.
enum {
    MM_SUCCESS = 0,
    MM_CANNOT_OPEN = 11,  // the file cannot be opened
    MM_EARLY_END = 12,    // the input ended too early (or holds no usable numbers)
    MM_NO_BANNER = 14,    // the first word is not a Matrix Market banner
    MM_UNSUPPORTED = 15   // a banner word, or the type, is not supported
};

// Reads the banner line from a stream standing at the start of the file and
// fills code. The line is read whole, however long, and the text after its
// fifth word ignored: the stream then stands at the start of the next line.
// A word that holds a NUL character matches nothing: MM_NO_BANNER for the
// first, MM_UNSUPPORTED for words two to five.
// Returns MM_SUCCESS, MM_EARLY_END, MM_NO_BANNER or MM_UNSUPPORTED.
int mm_read_banner(FILE* f, typecode code);

// Skips comment lines and reads the numbers of rows, columns and entries
// from the next line, read whole however long; the text after the third is
// ignored, and the stream then stands at the start of the next line. When
// that line ends after fewer integers (a blank line, or one that does not
// start with an integer, holds none), those are kept and the missing ones
// read from the text after it, across line ends, where only white space may
// stand between them; the stream then stands just after the third. All
// three are 0 until they are read. Comment lines may hold anything. Returns
// MM_SUCCESS or MM_EARLY_END (also for other text after one or two integers
// on that line, for a NUL character anywhere on it, and when an integer read
// on the way does not fit in an int).
int mm_read_mtx_crd_size(FILE* f, int* rows, int* cols, int* entries);

// As mm_read_mtx_crd_size, with the two integers of an array file.
int mm_read_mtx_array_size(FILE* f, int* rows, int* cols);

// 1 when the type code names a combination that can be read, else 0.
int mm_is_valid(const typecode code);

// "matrix" and the words of positions 2 to 4, separated by blanks, as a new
// string; null when one of these positions holds an unknown letter.
char* mm_typecode_to_str(const typecode code);

// A new copy of s.
char* mm_strdup(const char* s);

// Reads one coordinate entry according to the field letter of code (indices
// as the file gives them, counted from 1). Returns MM_SUCCESS, MM_EARLY_END
// when the entry is incomplete, an index does not fit in an int, or its last
// number does not end at white space or the end of the input (the numbers
// before that one are stored, it and the rest are not), or MM_UNSUPPORTED
// for a field other than complex, real and pattern (nothing is read then).
int mm_read_mtx_crd_entry(FILE* f, int* row, int* col, double* real, double* imag,
                          const typecode code);

// Reads `entries` coordinate entries into rowIdx, colIdx and values (two
// doubles per entry for complex; values untouched for pattern). rows and
// cols are not used. Stops at the first entry that mm_read_mtx_crd_entry
// does not read whole, with MM_EARLY_END; MM_UNSUPPORTED for a field other
// than complex, real and pattern.
int mm_read_mtx_crd_data(FILE* f, int rows, int cols, int entries, int* rowIdx, int* colIdx,
                         double* values, const typecode code);

// Reads a whole coordinate file ("stdin" reads standard input, which is left
// open). Hands out the index arrays and, for real and complex fields, the
// value array (null for pattern). Returns MM_SUCCESS, MM_CANNOT_OPEN,
// MM_EARLY_END, MM_NO_BANNER or MM_UNSUPPORTED (also for integer fields, with
// nothing handed out). The array pointers are null unless handed out.
// Throws std::bad_alloc, with nothing handed out and the file closed, when
// the arrays for the announced entries cannot be held in memory.
int mm_read_mtx_crd(const char* path, int* rows, int* cols, int* entries, int** rowIdx,
                    int** colIdx, double** values, typecode code);

// Reads a whole real coordinate file as stored, indices counted from 0.
// Note the order: values before the index arrays. Returns 0, or -1 on any
// failure (then nothing is handed out and the pointers are null). Throws
// std::bad_alloc as mm_read_mtx_crd does.
int mm_read_unsymmetric_sparse(const char* path, int* rows, int* cols, int* entries,
                               double** values, int** rowIdx, int** colIdx);

#endif
