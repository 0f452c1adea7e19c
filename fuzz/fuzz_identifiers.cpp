// libFuzzer target for reading an identifier file: the first byte chooses
// the number of objects, the rest is the file's text. A successful read must
// hand out exactly that many non-empty identifiers without blanks; a failed
// one must report a count or a blank line that fits the rules.
//
// Run from the repository root, e.g.:
//   build-fuzz/fuzz/fuzz_identifiers -max_total_time=30 fuzz/corpus/identifiers

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/identifiers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    int n = data[0];
    FILE* in = size > 1 ? fmemopen(const_cast<uint8_t*>(data + 1), size - 1, "r")
                        : fopen("/dev/null", "r");
    if (in == nullptr) abort();

    char** ids = nullptr;
    int count = -1;
    int blankLine = -1;
    int result = readIdentifiers(in, n, &ids, &count, &blankLine);
    fclose(in);

    if (count < 0 || count > n + 1) abort();
    if (result == IDS_OK) {
        if (ids == nullptr || count != n || blankLine != 0) abort();
        for (int i = 0; i < n; i++) {
            size_t length = strlen(ids[i]);
            if (length == 0 || length > static_cast<size_t>(ID_PIECE_LENGTH)) abort();
            if (strpbrk(ids[i], " \t\n\r\v\f") != nullptr) abort();
        }
        freeIdentifiers(ids, n);
    } else if (result == IDS_WRONG_COUNT) {
        if (ids != nullptr || count == n) abort();
    } else if (result == IDS_EMPTY_IDENTIFIER) {
        if (ids != nullptr || count != n || blankLine < 1 || blankLine > n) abort();
    } else {
        abort();
    }
    return 0;
}
