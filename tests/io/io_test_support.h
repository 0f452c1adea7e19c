// Helpers shared by the matrix-file tests: open descriptors and the size of
// the largest allocation.
#ifndef TOBRIN_TESTS_IO_IO_TEST_SUPPORT_H
#define TOBRIN_TESTS_IO_IO_TEST_SUPPORT_H

#include <cstddef>

#include "tests/support/child_process.h"
#include "tests/support/files.h"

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

#endif
