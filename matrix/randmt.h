#ifndef TOBRIN_MATRIX_RANDMT_H
#define TOBRIN_MATRIX_RANDMT_H

// The process-wide MT19937 generator, its state filled by the 69069 rule.

// Fills the state from the seed (made odd, cut to 32 bits); the next
// randomMT starts a new block.
void seedMT(unsigned long seed);
// Regenerates the block of 624 words and returns its first output; seeds
// with 4357 first when the generator was never seeded.
unsigned long reloadMT();
// The next 32-bit output.
unsigned long randomMT();

#endif
