/*
 * Makes a private temporary directory and reads and writes whole files for the tests. TempDir
 * fills path_ only when mkdtemp succeeds, so an empty path marks failure and its destructor then
 * removes nothing; write joins file() with writeFile.
 */
#include "tests/support/files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace testsupport {

TempDir::TempDir() {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    // Falls back to /tmp when the system's temporary directory cannot be found.
    if (error) base = "/tmp";
    std::string pattern = (base / "tobrin-test-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs a writable, null-terminated
    // copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) != nullptr) path_ = buffer.data();
}

TempDir::~TempDir() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write(const std::string& name, const std::string& text) const {
    std::string path = file(name);
    writeFile(path, text);
    return path;
}

bool readWholeFile(const std::string& path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream content;
    content << in.rdbuf();
    *text = content.str();
    return true;
}

std::string readWholeFile(const std::string& path) {
    std::string text;
    // On failure text stays empty, so a missing file reads as "".
    readWholeFile(path, &text);
    return text;
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

bool pathExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

std::vector<std::string> listDirectory(const std::string& dir) {
    std::vector<std::string> names;
    // directory_iterator throws when dir cannot be opened.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    // Sorted, since the iteration order of the directory is unspecified.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace testsupport
