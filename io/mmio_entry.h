#ifndef TOBRIN_IO_MMIO_ENTRY_H
#define TOBRIN_IO_MMIO_ENTRY_H

// The end of one coordinate entry (internal to io/). An entry ends where its
// last number ends, and that must be at white space (a blank, a tab, a line
// end) or at the end of the input. A number glued to other text, or to a NUL
// such as the zero-filled end of a file that a crash left behind, makes the
// entry invalid: before the last entry that text would be taken for the
// start of the next entry, and the last entry is held to the same rule.

#include <cstdio>

#include "io/blank.h"

// True when the character after the number just read is white space or the
// end of the input. The character is left unread, so the text after the
// entry stays for whatever reads on.
inline bool entryEndsHere(FILE* f) {
    int c = getc(f);
    if (c == EOF) return true;
    ungetc(c, f);
    return isBlankChar(static_cast<char>(c));
}

// Reads an entry of a coordinate file with one value per entry: row, column
// and value, white space between them. False when the entry is incomplete or
// does not end at white space or the end of the input.
inline bool readValueEntry(FILE* f, long long* row, long long* col, double* value) {
    return fscanf(f, "%lld %lld %lg", row, col, value) == 3 && entryEndsHere(f);
}

#endif
