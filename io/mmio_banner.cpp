#include <cstdio>
#include <cstring>

#include "io/mmio.h"
#include "io/mmio_line.h"

namespace {

const int kWordLength = 63;  // longest banner word that is accepted
const int kBannerWords = 5;

// Reads one word, up to white space or the end of the line, which is left
// unread, and keeps its first `width` characters, terminated, in `word`.
// Returns false when the word cannot be one of the accepted words: when it
// is longer (its rest is read but not stored) or holds a NUL character.
bool readWord(FILE* f, char* word, int width) {
    int length = 0;
    bool usable = true;
    for (int c = getc(f);; c = getc(f)) {
        if (isBlank(c) || endsLine(c)) {
            ungetc(c, f);
            break;
        }
        if (c == '\0') usable = false;
        if (length < width) word[length++] = static_cast<char>(c);
        else usable = false;
    }
    word[length] = '\0';
    return usable;
}

// A to Z become a to z; nothing else changes.
void lowerCase(char* word) {
    for (; *word; ++word) {
        if (*word >= 'A' && *word <= 'Z') *word = static_cast<char>(*word - 'A' + 'a');
    }
}

}  // namespace

int mm_read_banner(FILE* f, typecode code) {
    char words[kBannerWords][kWordLength + 1];

    code[0] = ' ';
    code[1] = ' ';
    code[2] = ' ';
    code[3] = 'G';

    // Five words separated by white space. A word that is too long or holds
    // a NUL is kept empty, which no accepted word (nor the banner's first)
    // matches. The rest of the line, however long and whatever it holds, is
    // read past, so that the stream stands at the start of the next.
    int found = 0;
    while (found < kBannerWords && !endsLine(peekAfterBlanks(f, false))) {
        if (!readWord(f, words[found], kWordLength)) words[found][0] = '\0';
        ++found;
    }
    skipRestOfLine(f);
    if (found < kBannerWords) return MM_EARLY_END;

    for (int w = 1; w < kBannerWords; ++w) lowerCase(words[w]);

    if (strncmp(words[0], "%%MatrixMarket", 14) != 0) return MM_NO_BANNER;

    if (strcmp(words[1], "matrix") != 0) return MM_UNSUPPORTED;
    code[0] = 'M';

    if (strcmp(words[2], "coordinate") == 0) code[1] = 'C';
    else if (strcmp(words[2], "array") == 0) code[1] = 'A';
    else return MM_UNSUPPORTED;

    if (strcmp(words[3], "real") == 0) code[2] = 'R';
    else if (strcmp(words[3], "complex") == 0) code[2] = 'C';
    else if (strcmp(words[3], "pattern") == 0) code[2] = 'P';
    else if (strcmp(words[3], "integer") == 0) code[2] = 'I';
    else return MM_UNSUPPORTED;

    if (strcmp(words[4], "general") == 0) code[3] = 'G';
    else if (strcmp(words[4], "symmetric") == 0) code[3] = 'S';
    else if (strcmp(words[4], "hermitian") == 0) code[3] = 'H';
    else if (strcmp(words[4], "skew-symmetric") == 0) code[3] = 'K';
    else return MM_UNSUPPORTED;

    return MM_SUCCESS;
}
