#ifndef TOBRIN_APP_FIXED3_H
#define TOBRIN_APP_FIXED3_H

// Longest text "%.3f" gives for a double: "-" and the 309 integer digits of
// -DBL_MAX, then ".000".
constexpr int kFixed3MaxChars = 314;
// Room formatFixed3 needs: the text and a terminating NUL.
constexpr int kFixed3BufferSize = kFixed3MaxChars + 1;

// Writes x as snprintf(out, kFixed3BufferSize, "%.3f", x) does with glibc in
// the default rounding mode, byte for byte and NUL-terminated, and returns
// the number of characters before the NUL. out needs kFixed3BufferSize bytes.
// Finite values below 2^53 in magnitude are rounded exactly in integer
// arithmetic; NaN, infinities and larger values go to snprintf.
int formatFixed3(double x, char* out);

#endif
