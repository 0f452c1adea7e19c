#ifndef TOBRIN_TESTS_SUPPORT_UNNAMED_FILES_H
#define TOBRIN_TESTS_SUPPORT_UNNAMED_FILES_H

// A test program that links unnamed_files.cpp has its own open() in place of
// the C library's, for every caller: it can refuse files without a name
// (O_TMPFILE), as a file system without them does, so that the output file
// is named from the start; and it can tell the test of each file it creates.

namespace testsupport {

// While an object of this class lives, open() refuses O_TMPFILE with
// EOPNOTSUPP.
class UnnamedFilesRefused {
public:
    UnnamedFilesRefused();
    ~UnnamedFilesRefused();
    UnnamedFilesRefused(const UnnamedFilesRefused&) = delete;
    UnnamedFilesRefused& operator=(const UnnamedFilesRefused&) = delete;
};

// Exit status of a child process that finds its output file named from the
// start where it should have none (the file system has no unnamed files):
// the test reports itself skipped.
const int kChildHasNoUnnamedFile = 77;

// Called by open() right after it created a file of a name (O_CREAT, and
// the file is open), with that name; nullptr: none.
extern void (*afterNamedCreate)(const char* path);

}  // namespace testsupport

#endif
