#ifndef TOBRIN_APP_IDENTIFIERS_H
#define TOBRIN_APP_IDENTIFIERS_H

#include <cstdio>
#include <string>

// Object identifiers: one text per matrix row. Arrays made here hold n
// strings made with new[] and are released with freeIdentifiers.

// Results of readIdentifiers.
enum IdentifierResult {
    IDS_OK = 0,
    // The file does not hold exactly n lines; *count tells how many (n + 1
    // when there are more).
    IDS_WRONG_COUNT = 1,
    // The count is right but line *badLine (counted from 1) holds no word.
    IDS_EMPTY_IDENTIFIER = 2,
    // The count is right but the identifier of line *badLine holds a comma,
    // which would break the comma-separated header of the output.
    IDS_COMMA_IN_IDENTIFIER = 3,
    // The stream reported a read error.
    IDS_READ_ERROR = 4,
};

// Reads the identifiers of n objects from an open stream, which stays open.
// Each line, of any length, gives as identifier its first word (white space
// delimited; a NUL byte ends what is looked at of the line). A last line
// without a newline counts. Reading stops once an (n + 1)-th line has been
// read. A read error is reported before the count, the count before the
// first line whose identifier is empty or holds a comma.
// On IDS_OK *ids receives a new array of n identifiers; on failure *ids is
// null and nothing stays allocated. *count receives the number of lines
// taken (n + 1 at most) and *badLine the first line with an empty identifier
// or a comma (0 if none). When memory runs out, std::bad_alloc is thrown and
// nothing stays allocated.
int readIdentifiers(FILE* in, int n, char*** ids, int* count, int* badLine);

// Gathers the identifiers of n objects from idFile, or makes the default ones
// when there is no such file. Reports the reading on standard output. A file
// that is there but cannot be opened or read fails like a read error. Returns
// null after writing the failure line on standard error.
char** loadIdentifiers(const char* idFile, int n);

// "x1" to "xn" for rows 0 to n - 1.
char** makeDefaultIdentifiers(int n);

// Bytes that n identifiers made here take at least, read from a file or
// made by default: a pointer in the array and a heap block for each.
double identifiersLeastMemory(int n);

// Releases every string of the array and the array.
void freeIdentifiers(char** ids, int n);

// Owner of an identifier array made here: releases it with freeIdentifiers
// unless release() handed it on.
class IdentifierArray {
public:
    // Room for n identifiers, none stored yet.
    explicit IdentifierArray(int n);
    // Takes over ids, an array of n identifiers made here, or null.
    IdentifierArray(char** ids, int n) : ids_(ids), count_(ids != nullptr ? n : 0) {}
    ~IdentifierArray() { freeIdentifiers(ids_, count_); }
    IdentifierArray(const IdentifierArray&) = delete;
    IdentifierArray& operator=(const IdentifierArray&) = delete;

    // Stores a copy of text after the count() identifiers stored so far.
    void append(const std::string& text);
    int count() const { return count_; }
    char** get() const { return ids_; }
    // Hands the array on, to be released with freeIdentifiers.
    char** release();

private:
    char** ids_;
    int count_;
};

#endif
