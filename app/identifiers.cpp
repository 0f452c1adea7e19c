#include "app/identifiers.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "io/blank.h"

namespace {

// Reads one line, up to and including its newline, and keeps its first word
// in *word unless word is null. Returns false when the stream ends, or fails,
// before a character of a new line.
bool readLine(FILE* in, std::string* word) {
    if (word != nullptr) {
        word->clear();
    }
    bool wordDone = word == nullptr;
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
        } else if (isBlankChar(static_cast<char>(c))) {
            wordDone = !word->empty();
        } else {
            word->push_back(static_cast<char>(c));
        }
    }
    return any;
}

// Whether a failure to open the identifier file, with this errno, means that
// there is no such file: then the default identifiers take its place. A file
// that is there but cannot be read (no permission, for instance) is an error.
// A name too long to be created cannot name an existing file either.
bool isMissing(int error) {
    return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG;
}

}  // namespace

IdentifierArray::IdentifierArray(int n) : ids_(new char*[n > 0 ? n : 0]), count_(0) {}

void IdentifierArray::append(const std::string& text) {
    char* copy = new char[text.size() + 1];
    memcpy(copy, text.c_str(), text.size() + 1);
    ids_[count_++] = copy;
}

char** IdentifierArray::release() {
    char** ids = ids_;
    ids_ = nullptr;
    count_ = 0;
    return ids;
}

int readIdentifiers(FILE* in, int n, char*** ids, int* count, int* badLine) {
    IdentifierArray result(n);
    int firstBad = 0;
    int badResult = IDS_OK;
    bool tooMany = false;

    std::string word;
    for (;;) {
        // A line beyond the n-th is read but nothing of it is kept.
        bool beyond = result.count() >= n;
        if (!readLine(in, beyond ? nullptr : &word)) {
            break;
        }
        if (beyond) {
            tooMany = true;
            break;
        }
        if (firstBad == 0 && (word.empty() || word.find(',') != std::string::npos)) {
            firstBad = result.count() + 1;
            badResult = word.empty() ? IDS_EMPTY_IDENTIFIER : IDS_COMMA_IN_IDENTIFIER;
        }
        // An empty identifier is kept too, so the array stays whole until
        // it is released.
        result.append(word);
    }

    *count = tooMany ? n + 1 : result.count();
    *badLine = firstBad;
    int outcome = IDS_OK;
    if (ferror(in)) {
        outcome = IDS_READ_ERROR;
    } else if (tooMany || result.count() != n) {
        outcome = IDS_WRONG_COUNT;
    } else {
        outcome = badResult;
    }
    *ids = outcome == IDS_OK ? result.release() : nullptr;
    return outcome;
}

char** makeDefaultIdentifiers(int n) {
    IdentifierArray ids(n);
    for (int i = 0; i < n; i++) {
        ids.append("x" + std::to_string(i + 1));
    }
    return ids.release();
}

double identifiersLeastMemory(int n) {
    // A text and its NUL take a block that the allocator rounds up to at
    // least 16 bytes (32 with its header in glibc on 64-bit machines).
    const double leastBlock = 16.0;
    return static_cast<double>(n) * (sizeof(char*) + leastBlock);
}

void freeIdentifiers(char** ids, int n) {
    if (ids == nullptr) {
        return;
    }
    for (int i = 0; i < n; i++) {
        delete[] ids[i];
    }
    delete[] ids;
}

char** loadIdentifiers(const char* idFile, int n) {
    std::unique_ptr<FILE, int (*)(FILE*)> in(fopen(idFile, "r"), fclose);
    if (in == nullptr && isMissing(errno)) {
        return makeDefaultIdentifiers(n);
    }
    printf("Reading object identifiers from %s...", idFile);
    char** ids = nullptr;
    int count = 0;
    int badLine = 0;
    int result =
        in == nullptr ? IDS_READ_ERROR : readIdentifiers(in.get(), n, &ids, &count, &badLine);
    in.reset();
    if (result == IDS_READ_ERROR) {
        fprintf(stderr, "Cannot read id file %s. Aborting.\n", idFile);
        return nullptr;
    }
    if (result == IDS_WRONG_COUNT) {
        fprintf(stderr, "Invalid number of lines in id file %s (%d!=%d). Aborting.\n", idFile,
                count, n);
        return nullptr;
    }
    if (result == IDS_EMPTY_IDENTIFIER) {
        fprintf(stderr, "Empty identifier on line %d of id file %s. Aborting.\n", badLine, idFile);
        return nullptr;
    }
    if (result == IDS_COMMA_IN_IDENTIFIER) {
        fprintf(stderr, "Identifier on line %d of id file %s holds a comma. Aborting.\n", badLine,
                idFile);
        return nullptr;
    }
    printf("%d object identifiers.\n", n);
    return ids;
}
