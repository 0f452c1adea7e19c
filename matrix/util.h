#ifndef TOBRIN_MATRIX_UTIL_H
#define TOBRIN_MATRIX_UTIL_H

#include <sys/time.h>

// Random fills. The first fill (or initRandom) seeds the generator from the
// clock in whole seconds and sets uniformInitialized.
extern bool uniformInitialized;
void initRandom();
// a[0..n-1] := uniform doubles in [0, 1).
void fillRandomUnif(double* a, int n);
// a[0..n-1] := uniform integers from lo to hi inclusive.
void fillRandomInts(int* a, int n, int lo, int hi);

// Sorts x[from] to x[to - 1] ascending, in place.
void sort(int* x, int from, int to);
// Sorts the len elements from x[off] ascending (three-way quicksort).
void sort1(int* x, int off, int len);

// Wall-clock stopwatch.
struct Timer {
    timeval startTime;
    timeval stopTime;

    void start();
    void stop();
    // Seconds from start to stop.
    double time();
};

// True when the path can be opened for reading.
bool fileExists(const char* path);
// Cuts the name, in place, at the last '.' of its last path component (after
// the last '/'), unless that dot is one of the component's leading dots:
// "data/net.mtx" -> "data/net", "sub.d/net" and "dir/.hidden" stay.
void removeExtension(char* name);
// The part of the name after its last '/', pointing into the same string.
char* removePath(char* name);
// Writes each row's values with "%.6f", separated by sep, one row per line.
void writeArray(const char* fileName, double** rows, int nrows, int ncols, char sep);

#endif
