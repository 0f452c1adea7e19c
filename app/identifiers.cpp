#include "app/identifiers.h"

#include <stdio.h>
#include <string.h>

#include <string>

#include "matrix/util.h"

// White space that delimits a word: blank, tab, newline, carriage return,
// vertical tab and form feed.
static bool isBlankChar(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Reads one line, up to and including its newline, and keeps its first word
// in *word unless word is null. Returns false when the stream ends, or fails,
// before a character of a new line.
static bool readLine(FILE* in, std::string* word) {
    if (word != NULL) {
        word->clear();
    }
    bool wordDone = word == NULL;
    bool any = false;
    int c;
    while ((c = getc(in)) != EOF) {
        any = true;
        if (c == '\n') {
            break;
        }
        if (wordDone) {
            continue;
        }
        if (c == '\0') {
            // Nothing after a NUL byte counts.
            wordDone = true;
        } else if (isBlankChar((char)c)) {
            wordDone = !word->empty();
        } else {
            word->push_back((char)c);
        }
    }
    return any;
}

int readIdentifiers(FILE* in, int n, char*** ids, int* count, int* badLine) {
    char** result = new char*[n > 0 ? n : 0];
    int taken = 0;
    int firstBad = 0;
    int badResult = IDS_OK;
    bool tooMany = false;

    try {
        std::string word;
        for (;;) {
            // A line beyond the n-th is read but nothing of it is kept.
            bool beyond = taken >= n;
            if (!readLine(in, beyond ? NULL : &word)) {
                break;
            }
            if (beyond) {
                tooMany = true;
                break;
            }
            if (firstBad == 0 && (word.empty() || word.find(',') != std::string::npos)) {
                firstBad = taken + 1;
                badResult = word.empty() ? IDS_EMPTY_IDENTIFIER : IDS_COMMA_IN_IDENTIFIER;
            }
            // An empty identifier is kept too, so the array stays whole until
            // it is released.
            char* copy = new char[word.size() + 1];
            memcpy(copy, word.c_str(), word.size() + 1);
            result[taken] = copy;
            taken++;
        }
    } catch (...) {
        freeIdentifiers(result, taken);
        throw;
    }

    *count = tooMany ? n + 1 : taken;
    *badLine = firstBad;
    int outcome = IDS_OK;
    if (ferror(in)) {
        outcome = IDS_READ_ERROR;
    } else if (tooMany || taken != n) {
        outcome = IDS_WRONG_COUNT;
    } else {
        outcome = badResult;
    }
    if (outcome != IDS_OK) {
        freeIdentifiers(result, taken);
        *ids = NULL;
        return outcome;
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
    int badLine = 0;
    int result;
    try {
        result = readIdentifiers(in, n, &ids, &count, &badLine);
    } catch (...) {
        fclose(in);
        throw;
    }
    fclose(in);
    if (result == IDS_READ_ERROR) {
        fprintf(stderr, "Cannot read id file %s. Aborting.\n", idFile);
        return NULL;
    }
    if (result == IDS_WRONG_COUNT) {
        fprintf(stderr, "Invalid number of lines in id file %s (%d!=%d). Aborting.\n", idFile,
                count, n);
        return NULL;
    }
    if (result == IDS_EMPTY_IDENTIFIER) {
        fprintf(stderr, "Empty identifier on line %d of id file %s. Aborting.\n", badLine,
                idFile);
        return NULL;
    }
    if (result == IDS_COMMA_IN_IDENTIFIER) {
        fprintf(stderr, "Identifier on line %d of id file %s holds a comma. Aborting.\n",
                badLine, idFile);
        return NULL;
    }
    printf("%d object identifiers.\n", n);
    return ids;
}
