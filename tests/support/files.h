#ifndef TOBRIN_TESTS_SUPPORT_FILES_H
#define TOBRIN_TESTS_SUPPORT_FILES_H

// Files for the tests: a private temporary directory and whole-file reads
// and writes.

#include <string>
#include <vector>

namespace testsupport {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Writes text to the file name in the directory; returns its path.
    std::string write(const std::string& name, const std::string& text) const;

private:
    std::string path_;
};

// The whole content of a file; false when it cannot be read.
bool readWholeFile(const std::string& path, std::string* text);
// The whole content of a file, "" when it cannot be read.
std::string readWholeFile(const std::string& path);

// Replaces the file's content by text.
void writeFile(const std::string& path, const std::string& text);

bool pathExists(const std::string& path);

// The names in a directory, sorted, without "." and "..".
std::vector<std::string> listDirectory(const std::string& dir);

}  // namespace testsupport

#endif
