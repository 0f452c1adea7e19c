#ifndef TOBRIN_MATRIX_MEMORY_ROOM_H
#define TOBRIN_MATRIX_MEMORY_ROOM_H

// Whether the process can get `bytes` more bytes of memory: no more than the
// machine's physical memory; when the address space of the process is
// limited (ulimit -v), no more than what is left of it; when its control
// group limits memory, no more than that limit less the process's resident
// memory. Work whose size comes from the input or the options is checked
// against this before it is allocated, so that an impossible request fails at once instead of paging
// or running for a long time first. The count is a double so that products
// of sizes cannot overflow.
bool memoryWithinReach(double bytes);

#endif
