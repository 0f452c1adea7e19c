#include "app/fixed3.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

int formatFixed3(double x, char* out) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const int biasedExponent = static_cast<int>((bits >> 52) & 0x7ff);
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);

    // NaN, infinities and |x| >= 2^53.
    if (biasedExponent >= 1023 + 53) return std::snprintf(out, kFixed3BufferSize, "%.3f", x);

    // |x| = mantissa / 2^shift exactly, with mantissa < 2^53 and shift >= 0.
    uint64_t mantissa;
    int shift;
    if (biasedExponent == 0) {
        mantissa = fraction;
        shift = 1074;
    } else {
        mantissa = fraction | (uint64_t{1} << 52);
        shift = 1075 - biasedExponent;
    }

    // |x| * 1000 = scaled / 2^shift, rounded to an integer, ties to even as
    // glibc rounds the exact binary value. scaled < 2^53 * 1000 < 2^63.
    const uint64_t scaled = mantissa * 1000;
    uint64_t thousandths;
    if (shift == 0) {
        thousandths = scaled;
    } else if (shift < 64) {
        thousandths = scaled >> shift;
        const uint64_t rest = scaled & ((uint64_t{1} << shift) - 1);
        const uint64_t half = uint64_t{1} << (shift - 1);
        if (rest > half || (rest == half && (thousandths & 1) != 0)) thousandths++;
    } else {
        // scaled < 2^63 <= half of 2^shift: rounds down to zero.
        thousandths = 0;
    }

    uint64_t integerPart = thousandths / 1000;
    const unsigned frac = static_cast<unsigned>(thousandths % 1000);

    char* p = out;
    // glibc keeps the sign of -0.0 and of negatives that round to zero.
    if (negative) *p++ = '-';
    if (integerPart < 10) {
        *p++ = static_cast<char>('0' + integerPart);
    } else {
        char digits[20];
        int count = 0;
        while (integerPart != 0) {
            digits[count++] = static_cast<char>('0' + integerPart % 10);
            integerPart /= 10;
        }
        while (count > 0) *p++ = digits[--count];
    }
    p[0] = '.';
    p[1] = static_cast<char>('0' + frac / 100);
    p[2] = static_cast<char>('0' + frac / 10 % 10);
    p[3] = static_cast<char>('0' + frac % 10);
    p[4] = '\0';
    return static_cast<int>(p + 4 - out);
}
