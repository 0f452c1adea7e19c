// libFuzzer target for reading an identifier file: the first byte chooses
// the number of objects, the rest is the file's text. The reader's result,
// count, bad line and identifiers must match a plain split of the text into
// lines and first words.
//
// Run from the repository root, e.g.:
//   build-fuzz/fuzz/fuzz_identifiers -max_total_time=30 fuzz/corpus/identifiers

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/identifiers.h"

namespace {

bool isBlank(char c) {
    return c != '\0' && strchr(" \t\n\r\v\f", c) != nullptr;
}

// The first word of each line of text: a NUL ends what counts of a line, and
// a last line without a newline counts.
std::vector<std::string> firstWords(const std::string& text) {
    std::vector<std::string> words;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        line = line.substr(0, line.find('\0'));
        size_t from = 0;
        while (from < line.size() && isBlank(line[from])) from++;
        size_t to = from;
        while (to < line.size() && !isBlank(line[to])) to++;
        words.push_back(line.substr(from, to - from));
        start = end + 1;
    }
    return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    int n = data[0];
    FILE* in = size > 1 ? fmemopen(const_cast<uint8_t*>(data + 1), size - 1, "r")
                        : fopen("/dev/null", "r");
    if (in == nullptr) abort();

    char** ids = nullptr;
    int count = -1;
    int badLine = -1;
    int result = readIdentifiers(in, n, &ids, &count, &badLine);
    fclose(in);

    std::vector<std::string> words =
        firstWords(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    int lines = static_cast<int>(words.size());
    int wantCount = lines > n ? n + 1 : lines;
    int wantBad = 0;
    int wantResult = IDS_OK;
    for (int i = 0; i < lines && i < n && wantBad == 0; i++) {
        if (words[i].empty()) {
            wantBad = i + 1;
            wantResult = IDS_EMPTY_IDENTIFIER;
        } else if (words[i].find(',') != std::string::npos) {
            wantBad = i + 1;
            wantResult = IDS_COMMA_IN_IDENTIFIER;
        }
    }
    if (lines != n) wantResult = IDS_WRONG_COUNT;

    if (result != wantResult || count != wantCount || badLine != wantBad) abort();
    if (result != IDS_OK) {
        if (ids != nullptr) abort();
        return 0;
    }
    if (ids == nullptr) abort();
    for (int i = 0; i < n; i++) {
        if (words[i] != ids[i]) abort();
    }
    freeIdentifiers(ids, n);
    return 0;
}
