#ifndef TOBRIN_APP_IDENTIFIERS_H
#define TOBRIN_APP_IDENTIFIERS_H

#include <stdio.h>

// Object identifiers: one text per matrix row. Arrays made here hold n
// strings made with new[] and are released with freeIdentifiers.

// Results of readIdentifiers.
enum IdentifierResult {
    IDS_OK = 0,
    // The file does not hold exactly n lines; *count tells how many (n + 1
    // when there are more).
    IDS_WRONG_COUNT = 1,
    // The count is right but line *blankLine (counted from 1) holds no word.
    IDS_EMPTY_IDENTIFIER = 2,
};

// Longest piece of a line that is read at once; a longer line gives several
// pieces, and every piece counts as a line.
const int ID_PIECE_LENGTH = 79;

// Reads the identifiers of n objects from an open stream, which stays open.
// A line is read in pieces of at most ID_PIECE_LENGTH characters; each piece
// counts as one line and gives as identifier its first word (white space
// delimited). Reading stops as soon as an (n + 1)-th piece arrives.
// On IDS_OK *ids receives a new array of n identifiers; on failure *ids is
// null and nothing stays allocated. *count receives the number of pieces
// taken (n + 1 at most) and *blankLine the first piece without a word (0 if
// none).
int readIdentifiers(FILE* in, int n, char*** ids, int* count, int* blankLine);

// Gathers the identifiers of n objects from idFile, or makes the default ones
// when it cannot be opened. Reports the reading on standard output. Returns
// null after writing the failure line on standard error.
char** loadIdentifiers(const char* idFile, int n);

// "x1" to "xn" for rows 0 to n - 1.
char** makeDefaultIdentifiers(int n);

// Releases every string of the array and the array.
void freeIdentifiers(char** ids, int n);

#endif
