#ifndef TOBRIN_APP_OUTPUT_FILE_H
#define TOBRIN_APP_OUTPUT_FILE_H

// An output file that appears whole or not at all. It is written under a
// temporary name in the directory of its final name and renamed over the
// final name only once every byte has been written and the file closed, so
// that a failed or interrupted run never leaves a partial file behind nor
// destroys an older file of the same name.

#include <cstdio>
#include <string>

class OutputFile {
public:
    // Nothing is created yet.
    explicit OutputFile(const char* finalName);
    // A file that was not finished is removed; the final name is untouched.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary file, empty, with the permissions a new file of
    // the final name would get, under a short hidden name of its own in the
    // directory of the final name (".tobrin.<pid>.<count>.tmp"), never one
    // that exists already. False when it cannot be created (the directory
    // cannot be written, for instance), when the final name is a directory
    // or too long to be created, or when it names an existing file that the
    // process may not write (through a symbolic link: whose target it may
    // not write).
    bool create();

    // The stream to write to, after a successful create().
    FILE* stream() const { return stream_; }
    const char* name() const { return finalName_.c_str(); }
    // Where the bytes go until finish(): empty before create() and after
    // finish().
    const std::string& temporaryName() const { return tempName_; }

    // Closes the stream and, when every write succeeded, renames the file
    // over the final name. Returns true when the final name now holds the
    // complete file; otherwise the temporary file is removed and the final
    // name untouched.
    bool finish();
    // Whether finish() succeeded.
    bool finished() const { return finished_; }
    // Closes the stream and removes the temporary file without renaming it;
    // the final name is untouched. The destructor does the same.
    void discard();

private:
    std::string finalName_;
    std::string tempName_;
    FILE* stream_ = nullptr;
    bool finished_ = false;
};

// Makes every signal that can be caught and would end the process (all but
// SIGKILL and SIGSTOP) remove the temporary file of the output being written
// before the process ends by that signal as it would have: same status, and
// a core dump where the signal makes one. Signals that are ignored or
// handled already when this is called are left as they are.
void removeUnfinishedOutputOnSignals();

#endif
