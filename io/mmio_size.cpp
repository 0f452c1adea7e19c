#include <climits>
#include <cstdio>

#include "io/mmio.h"
#include "io/mmio_limits.h"
#include "io/mmio_line.h"

namespace {

enum class Scan { Integer, NotInteger, BeyondInt };

// Reads an integer as "%lld" does once the white space before it is read:
// an optional sign and at least one digit. The character after it is left
// unread. A number of any length is read; one outside the int range gives
// BeyondInt.
Scan readInteger(FILE* f, int* value) {
    int c = getc(f);
    bool negative = (c == '-');
    if (c == '+' || c == '-') c = getc(f);
    if (c < '0' || c > '9') {
        ungetc(c, f);
        return Scan::NotInteger;
    }
    // The magnitude stops growing once it is beyond every int, so that it
    // cannot overflow however many digits follow.
    long long magnitude = 0;
    for (; c >= '0' && c <= '9'; c = getc(f)) {
        if (magnitude <= INT_MAX + 1LL) magnitude = magnitude * 10 + (c - '0');
    }
    ungetc(c, f);
    long long v = negative ? -magnitude : magnitude;
    if (!fitsInt(v)) return Scan::BeyondInt;
    *value = static_cast<int>(v);
    return Scan::Integer;
}

// Skips comment lines (first character '%') and reads `count` (2 or 3)
// integers into `out`, which is written only on success. They are read from
// the first other line, whose text after the last of them is ignored (the
// stream then stands at the start of the next line). When that line ends
// after fewer integers, those are kept and the missing ones are read from
// the text after it, across line ends (the stream then stands after the
// last integer and the white space that follows it on its line); a line that does not start with an integer holds none
// and is passed over whole. MM_EARLY_END for other text after some but not
// all of the integers on that line, for a NUL character anywhere on it, for
// text other than white space and integers where the missing ones are read,
// for a NUL after the last of them on its line, before any other text,
// for the end of the input before all are read, and for an integer that does
// not fit in an int.
int readSizeIntegers(FILE* f, int count, int* out) {
    int c;
    while ((c = getc(f)) == '%') skipRestOfLine(f);  // a comment may hold anything
    if (c == EOF) return MM_EARLY_END;
    ungetc(c, f);

    int v[3] = {0, 0, 0};
    int found = 0;
    while (found < count && !endsLine(peekAfterBlanks(f, false))) {
        Scan s = readInteger(f, &v[found]);
        if (s == Scan::BeyondInt) return MM_EARLY_END;
        if (s == Scan::NotInteger) {
            if (found > 0) return MM_EARLY_END;
            break;
        }
        ++found;
    }
    // The rest of the line is not used: text after the last integer, white
    // space, or the whole of a line that holds no integer. A NUL anywhere on
    // the line makes it no size line.
    if (skipRestOfLine(f)) return MM_EARLY_END;
    if (found < count) {
        for (; found < count; ++found) {
            peekAfterBlanks(f, true);
            if (readInteger(f, &v[found]) != Scan::Integer) return MM_EARLY_END;
        }
        // The entries may start on the line of the last integer, so the rest
        // of that line is left to them; but a NUL between that integer and
        // what follows it on the line is refused as on a size line read
        // whole. Only white space is passed over, which the entries' reader
        // passes over as well.
        if (peekAfterBlanks(f, false) == '\0') return MM_EARLY_END;
    }
    for (int k = 0; k < count; ++k) out[k] = v[k];
    return MM_SUCCESS;
}

}  // namespace

int mm_read_mtx_crd_size(FILE* f, int* rows, int* cols, int* entries) {
    *rows = 0;
    *cols = 0;
    *entries = 0;
    int v[3];
    int result = readSizeIntegers(f, 3, v);
    if (result == MM_SUCCESS) {
        *rows = v[0];
        *cols = v[1];
        *entries = v[2];
    }
    return result;
}

int mm_read_mtx_array_size(FILE* f, int* rows, int* cols) {
    *rows = 0;
    *cols = 0;
    int v[2];
    int result = readSizeIntegers(f, 2, v);
    if (result == MM_SUCCESS) {
        *rows = v[0];
        *cols = v[1];
    }
    return result;
}
