#ifndef TOBRIN_IO_BLANK_H
#define TOBRIN_IO_BLANK_H

// White space that delimits a word in the files the tool reads: blank, tab,
// newline, carriage return, vertical tab and form feed.
inline bool isBlankChar(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

#endif
