#include "app/identifiers.h"

#include <stdio.h>
#include <string.h>

#include "matrix/util.h"

// White space that delimits a word: blank, tab, newline, carriage return,
// vertical tab and form feed.
static bool isBlankChar(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A new copy of the first word of piece, or null when it holds none.
static char* firstWord(const char* piece) {
    const char* start = piece;
    while (*start != '\0' && isBlankChar(*start)) {
        start++;
    }
    if (*start == '\0') {
        return NULL;
    }
    const char* end = start;
    while (*end != '\0' && !isBlankChar(*end)) {
        end++;
    }
    size_t length = (size_t)(end - start);
    char* word = new char[length + 1];
    memcpy(word, start, length);
    word[length] = '\0';
    return word;
}

int readIdentifiers(FILE* in, int n, char*** ids, int* count, int* blankLine) {
    char** result = new char*[n > 0 ? n : 0];
    int taken = 0;
    int firstBlank = 0;
    bool tooMany = false;
    char piece[ID_PIECE_LENGTH + 1];

    while (fgets(piece, sizeof(piece), in) != NULL) {
        if (taken == n) {
            // A piece beyond the n-th: nothing of it is kept.
            tooMany = true;
            break;
        }
        char* word = firstWord(piece);
        if (word == NULL) {
            if (firstBlank == 0) {
                firstBlank = taken + 1;
            }
            // An empty identifier keeps the array whole until it is released.
            word = new char[1];
            word[0] = '\0';
        }
        result[taken] = word;
        taken++;
    }

    *count = tooMany ? n + 1 : taken;
    *blankLine = firstBlank;
    if (tooMany || taken != n || firstBlank != 0) {
        freeIdentifiers(result, taken);
        *ids = NULL;
        return (tooMany || taken != n) ? IDS_WRONG_COUNT : IDS_EMPTY_IDENTIFIER;
    }
    *ids = result;
    return IDS_OK;
}

char** makeDefaultIdentifiers(int n) {
    char** ids = new char*[n > 0 ? n : 0];
    for (int i = 0; i < n; i++) {
        int length = snprintf(NULL, 0, "x%d", i + 1);
        ids[i] = new char[length + 1];
        snprintf(ids[i], (size_t)length + 1, "x%d", i + 1);
    }
    return ids;
}

void freeIdentifiers(char** ids, int n) {
    if (ids == NULL) {
        return;
    }
    for (int i = 0; i < n; i++) {
        delete[] ids[i];
    }
    delete[] ids;
}

char** loadIdentifiers(const char* idFile, int n) {
    if (!fileExists(idFile)) {
        return makeDefaultIdentifiers(n);
    }
    printf("Reading object identifiers from %s...", idFile);
    FILE* in = fopen(idFile, "r");
    if (in == NULL) {
        // The file went away since it was found; treat it as missing.
        printf("\n");
        return makeDefaultIdentifiers(n);
    }
    char** ids = NULL;
    int count = 0;
    int blankLine = 0;
    int result = readIdentifiers(in, n, &ids, &count, &blankLine);
    fclose(in);
    if (result == IDS_WRONG_COUNT) {
        fprintf(stderr, "Invalid number of lines in id file %s (%d!=%d). Aborting.\n", idFile,
                count, n);
        return NULL;
    }
    if (result == IDS_EMPTY_IDENTIFIER) {
        fprintf(stderr, "Empty identifier on line %d of id file %s. Aborting.\n", blankLine,
                idFile);
        return NULL;
    }
    printf("%d object identifiers.\n", n);
    return ids;
}
