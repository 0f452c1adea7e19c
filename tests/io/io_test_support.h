// Helpers shared by the matrix-file tests: open descriptors, the size of the
// largest allocation and a limit on the room left to allocate.
#ifndef TOBRIN_TESTS_IO_IO_TEST_SUPPORT_H
#define TOBRIN_TESTS_IO_IO_TEST_SUPPORT_H

#include <cstddef>

#include "tests/support/child_process.h"
#include "tests/support/files.h"

// Defined in a build with the address sanitizer, which maps memory of its
// own and reserves far more address space than any limit a test sets.
#if defined(__SANITIZE_ADDRESS__)
#define TOBRIN_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOBRIN_TEST_ADDRESS_SANITIZER 1
#endif
#endif

// The shared temporary directory, whole-file reader and child-process runner,
// under the names the matrix-file tests use.
using testsupport::readWholeFile;
using testsupport::runInChild;
using testsupport::RunResult;
using testsupport::TempDir;

// Number of file descriptors the process has open (-1 when unknown): equal
// before and after a reader call when the reader closed what it opened.
int openDescriptors();

// Largest single request to operator new since the last reset (the test
// program replaces the global operator new to track this).
void resetLargestAllocation();
std::size_t largestAllocation();

// Meant for a child process: leaves it `room` bytes to allocate, however it
// allocates them (operator new, malloc, realloc, a C library routine that
// buffers): its address space is limited to what is mapped at the call and
// `room` more, and the memory that it freed earlier is taken up. False when
// the limit cannot be set.
bool leaveRoomToAllocate(std::size_t room);

#endif
