#ifndef TOBRIN_APP_OUTPUT_FILE_H
#define TOBRIN_APP_OUTPUT_FILE_H

// An output file that appears whole or not at all. It is written as a file
// without a name in the directory of its final name, where the system has
// such files (else under its temporary name from the start); once every
// byte has been written and has reached the disk, it takes a short
// temporary name and is renamed over the final name. A failed or
// interrupted run never leaves a partial file behind nor destroys an older
// file of the same name, and a run killed while the file has no name leaves
// nothing at all.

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

    // Creates the file, empty, with the permissions a new file of the final
    // name would get, in the directory of the final name: without a name
    // where the file system and /proc allow it, else under its temporary
    // name, a short hidden name of its own (".tobrin.<pid>.<count>.tmp"),
    // never one that exists already. False when it cannot be created (the
    // directory cannot be written, for instance), when the final name is a
    // directory or too long to be created, or when it names an existing
    // file that the process may not write (through a symbolic link: whose
    // target it may not write).
    bool create();

    // The stream to write to, after a successful create().
    FILE* stream() const { return stream_; }
    const char* name() const { return finalName_.c_str(); }
    // The temporary name that the file has, or takes in finish() when it
    // has none yet (chosen among the names that do not exist when create()
    // runs): empty before create() and after finish().
    const std::string& temporaryName() const { return tempName_; }
    // Whether the file has a name yet: from create() on where it is written
    // under its temporary name from the start.
    bool named() const { return named_; }

    // Flushes the stream, gives the file the permission bits of the file it
    // replaces (for a symbolic link: of its target) and, where the system
    // allows it, that file's owner and group, waits until its data is on the
    // disk, gives it its temporary name if it has none yet, closes it and
    // renames it over the final name. Returns true when the final name now
    // holds the complete file; otherwise the file is removed and the final
    // name untouched. The directory is then synced where it can be.
    bool finish();
    // Whether finish() succeeded.
    bool finished() const { return finished_; }
    // Closes the stream and removes the temporary file without renaming it;
    // the final name is untouched. The destructor does the same.
    void discard();

private:
    bool createUnnamed();
    bool createNamed();
    bool takeOverReplacedAttributes(int fd) const;
    bool takeTemporaryName(int fd);
    void syncDirectory() const;
    // The directory of the final name ("." for the current one).
    const char* directory() const;

    std::string finalName_;
    // The final name's directory part: "" or a path ending in '/'.
    std::string dir_;
    std::string tempName_;
    FILE* stream_ = nullptr;
    bool named_ = false;
    bool finished_ = false;
};

// Makes every signal that can be caught and would end the process (all but
// SIGKILL and SIGSTOP) remove the temporary file of the output being written
// before the process ends by that signal as it would have: same status, and
// a core dump where the signal makes one. Signals that are ignored or
// handled already when this is called are left as they are.
void removeUnfinishedOutputOnSignals();

#endif
