#ifndef TOBRIN_IO_MMIO_LINE_H
#define TOBRIN_IO_MMIO_LINE_H

// Reading of the banner, comment and size lines (internal to io/). These
// lines are read character by character, so that a line of any length is
// read whole and the part of it that is not used is passed over without
// being stored. A NUL character does not end a line: a banner word or a
// size line that holds one is refused, while a comment line may hold it.

#include <cstdio>

#include "io/blank.h"

// True for what ends a line: its newline or the end of the input.
inline bool endsLine(int c) {
    return c == '\n' || c == EOF;
}

// True for a white-space character; false for EOF.
inline bool isBlank(int c) {
    return c != EOF && isBlankChar(static_cast<char>(c));
}

// Reads past white space, newlines included only when `acrossLines` is set,
// and returns the character after it, left unread (EOF at the end).
inline int peekAfterBlanks(FILE* f, bool acrossLines) {
    int c;
    do {
        c = getc(f);
    } while (isBlank(c) && (acrossLines || c != '\n'));
    ungetc(c, f);
    return c;
}

// Reads up to and including the next newline, or to the end of the input.
// Returns true when the text read holds a NUL character.
inline bool skipRestOfLine(FILE* f) {
    bool nul = false;
    int c;
    while (!endsLine(c = getc(f))) {
        if (c == '\0') nul = true;
    }
    return nul;
}

#endif
