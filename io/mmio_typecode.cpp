/*
 * Turns the letters of a typecode into the words of a Matrix Market banner and judges which letter
 * combinations are allowed. mm_typecode_to_str looks up the format, field and symmetry words at
 * positions 1 to 3 and gives null when any of them is unknown. Otherwise it hands back a copy made
 * with malloc by mm_strdup, which the caller releases with free.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "io/mmio.h"

namespace {

const char* formatWord(char letter) {
    switch (letter) {
        case 'C':
            return "coordinate";
        case 'A':
            return "array";
        default:
            return nullptr;
    }
}

const char* fieldWord(char letter) {
    switch (letter) {
        case 'R':
            return "real";
        case 'C':
            return "complex";
        case 'P':
            return "pattern";
        case 'I':
            return "integer";
        default:
            return nullptr;
    }
}

const char* symmetryWord(char letter) {
    switch (letter) {
        case 'G':
            return "general";
        case 'S':
            return "symmetric";
        case 'H':
            return "hermitian";
        case 'K':
            return "skew-symmetric";
        default:
            return nullptr;
    }
}

}  // namespace

// Only the listed pairings are refused: array with pattern, real with hermitian, and pattern with
// hermitian or skew-symmetric. Letters it does not know at positions 1 to 3 still give 1.
int mm_is_valid(const typecode code) {
    if (code[0] != 'M') return 0;
    if (code[1] == 'A' && code[2] == 'P') return 0;
    if (code[2] == 'R' && code[3] == 'H') return 0;
    if (code[2] == 'P' && (code[3] == 'H' || code[3] == 'K')) return 0;
    return 1;
}

char* mm_typecode_to_str(const typecode code) {
    const char* format = formatWord(code[1]);
    const char* field = fieldWord(code[2]);
    const char* symmetry = symmetryWord(code[3]);
    if (format == nullptr || field == nullptr || symmetry == nullptr) return nullptr;
    // The longest text, "matrix coordinate integer skew-symmetric", fits easily.
    char buffer[64];
    sprintf(buffer, "%s %s %s %s", "matrix", format, field, symmetry);
    return mm_strdup(buffer);
}

char* mm_strdup(const char* s) {
    char* copy = static_cast<char*>(malloc(strlen(s) + 1));
    strcpy(copy, s);
    return copy;
}
