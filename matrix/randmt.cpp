// MT19937 with its state filled from an odd seed by x <- 69069 * x mod 2^32.

#include "matrix/randmt.h"

namespace {

const int N = 624;
const int M = 397;
const unsigned long MATRIX_A = 0x9908B0DFUL;
const unsigned long UPPER_MASK = 0x80000000UL;
const unsigned long LOWER_MASK = 0x7FFFFFFFUL;
const unsigned long WORD_MASK = 0xFFFFFFFFUL;
const unsigned long DEFAULT_SEED = 4357UL;

unsigned long state[N];
unsigned long* next = state;
// Words of the current block still to be returned; -1 while never seeded.
int left = -1;

unsigned long temper(unsigned long y) {
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680UL;
    y ^= (y << 15) & 0xEFC60000UL;
    y ^= y >> 18;
    return y & WORD_MASK;
}

}  // namespace

void seedMT(unsigned long seed) {
    unsigned long x = (seed | 1UL) & WORD_MASK;
    state[0] = x;
    for (int j = 1; j < N; j++) {
        x = (69069UL * x) & WORD_MASK;
        state[j] = x;
    }
    left = 0;
}

unsigned long reloadMT() {
    if (left < -1) {
        seedMT(DEFAULT_SEED);
    }
    left = N - 1;
    next = state + 1;
    // In place and in increasing order, so that for i >= N - M the middle
    // word and, for the last word, state[0] are already the new ones.
    for (int i = 0; i < N; i++) {
        unsigned long following = state[(i + 1) % N];
        unsigned long y = (state[i] & UPPER_MASK) | (following & LOWER_MASK);
        state[i] = state[(i + M) % N] ^ (y >> 1) ^ ((following & 1UL) ? MATRIX_A : 0UL);
    }
    return temper(state[0]);
}

unsigned long randomMT() {
    left--;
    if (left < 0) {
        return reloadMT();
    }
    unsigned long y = *next;
    next++;
    return temper(y);
}
