// File-name helpers and the text writer of a table of doubles.

#include <cstdio>
#include <cstring>

#include "matrix/util.h"

namespace {

// Characters that end a directory part of a path.
const char PATH_SEPARATORS[] = "/";

}  // namespace

bool fileExists(const char* path) {
    FILE* f = fopen(path, "r");
    if (f == nullptr) {
        return false;
    }
    fclose(f);
    return true;
}

void removeExtension(char* name) {
    // Only the last path component has an extension, and dots that lead it
    // belong to the name (".hidden", "..").
    char* base = removePath(name);
    while (*base == '.') {
        base++;
    }
    char* dot = strrchr(base, '.');
    if (dot != nullptr) {
        *dot = '\0';
    }
}

char* removePath(char* name) {
    char* kept = name;
    for (const char* sep = PATH_SEPARATORS; *sep != '\0'; sep++) {
        char* last = strrchr(kept, *sep);
        if (last != nullptr) {
            kept = last + 1;
        }
    }
    return kept;
}

void writeArray(const char* fileName, double** rows, int nrows, int ncols, char sep) {
    FILE* f = fopen(fileName, "w");
    if (f == nullptr) {
        printf("Cannot open output file: '%s'\n", fileName);
        return;
    }
    for (int i = 0; i < nrows; i++) {
        for (int j = 0; j < ncols; j++) {
            if (j > 0) {
                fputc(sep, f);
            }
            fprintf(f, "%.6f", rows[i][j]);
        }
        fputc('\n', f);
    }
    fclose(f);
}
