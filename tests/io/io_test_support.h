// Helpers shared by the matrix-file tests: a temporary directory for
// fixtures, running a piece of code in a child process under a time limit
// with its output captured, open descriptors and the size of the largest
// allocation.
#ifndef TOBRIN_TESTS_IO_IO_TEST_SUPPORT_H
#define TOBRIN_TESTS_IO_IO_TEST_SUPPORT_H

#include <cstddef>
#include <functional>
#include <string>

// A fresh directory under the system's temporary directory, removed with its
// files when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // Writes `text` to the file `name` in the directory; returns its path.
    std::string write(const std::string& name, const std::string& text) const;
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// What happened to a child process.
struct ChildOutcome {
    bool exited = false;   // false: killed by a signal (SIGALRM after a hang, a crash)
    int exitCode = -1;
    int signal = 0;
    std::string out;       // everything written to standard output
    std::string err;       // everything written to standard error
};

// Runs body in a forked child whose standard output and standard error go to
// files; the child exits with the body's result and is killed by SIGALRM
// after `seconds`.
ChildOutcome runInChild(const std::function<int()>& body, unsigned seconds = 20);

// The whole content of a file ("" when it cannot be read).
std::string readWholeFile(const std::string& path);

// Number of file descriptors the process has open (-1 when unknown): equal
// before and after a reader call when the reader closed what it opened.
int openDescriptors();

// Largest single request to operator new since the last reset (the test
// program replaces the global operator new to track this).
void resetLargestAllocation();
std::size_t largestAllocation();

#endif
