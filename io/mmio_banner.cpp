#include <cstdio>
#include <cstring>

#include "io/blank.h"
#include "io/mmio.h"
#include "io/mmio_limits.h"

namespace {

const int kWordLength = 63;  // longest banner word that is accepted
const int kBannerWords = 5;

// A to Z become a to z; nothing else changes.
void lowerCase(char* word) {
    for (; *word; ++word) {
        if (*word >= 'A' && *word <= 'Z') *word = static_cast<char>(*word - 'A' + 'a');
    }
}

}  // namespace

int mm_read_banner(FILE* f, typecode code) {
    char line[MM_LINE_BUFFER];
    char words[kBannerWords][kWordLength + 1];
    bool firstWordTooLong = false;

    code[0] = ' ';
    code[1] = ' ';
    code[2] = ' ';
    code[3] = 'G';

    if (fgets(line, MM_LINE_BUFFER, f) == nullptr) return MM_EARLY_END;

    // Five blank-separated words, each read with a width limit; a word that
    // goes on past the limit is remembered as too long and its rest skipped.
    const char* p = line;
    for (int w = 0; w < kBannerWords; ++w) {
        int used = 0;
        if (sscanf(p, "%63s%n", words[w], &used) != 1) return MM_EARLY_END;
        p += used;
        if (*p != '\0' && !isBlankChar(*p)) {
            if (w == 0) firstWordTooLong = true;
            while (*p != '\0' && !isBlankChar(*p)) ++p;
        }
    }

    for (int w = 1; w < kBannerWords; ++w) lowerCase(words[w]);

    // Words two to five that are too long cannot equal an accepted word, so
    // only the first word needs the explicit length test.
    if (firstWordTooLong || strncmp(words[0], "%%MatrixMarket", 14) != 0) return MM_NO_BANNER;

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
