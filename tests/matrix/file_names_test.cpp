// File-name helpers and the table writer.

#include "matrix/util.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Only dots in the last path component count, and not its leading dots. A trailing dot, as in
// "net.", is removed as an empty extension.
TEST(FileNameTest, RemoveExtension) {
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"data/net.mtx", "data/net"},
        {"archive.tar.gz", "archive.tar"},
        {"net", "net"},
        {"net.", "net"},
        {"", ""},
        // Dots in a directory part start no extension.
        {"./net", "./net"},
        {"sub.d/net", "sub.d/net"},
        {"data.old/net.mtx", "data.old/net"},
        {"a.b/c.d/e", "a.b/c.d/e"},
        {"dir.x/", "dir.x/"},
        {"/srv.d/g.mtx", "/srv.d/g"},
        // Leading dots of the last component belong to its name.
        {".hidden", ".hidden"},
        {"dir/.hidden.mtx", "dir/.hidden"},
        {"..net", "..net"},
        {"..net.mtx", "..net"},
        {".", "."},
        {"..", ".."},
        {"up/..", "up/.."},
    };
    for (const Case& c : cases) {
        char buf[64];
        // Every case name is shorter than the 64-byte buffer that removeExtension edits in place.
        std::strcpy(buf, c.name);
        removeExtension(buf);
        EXPECT_STREQ(buf, c.expected) << c.name;
    }
}

// removePath returns a pointer just past the last '/', or the start of the buffer if there is
// none. For example, "a/b/c.mtx" gives offset 4 and "data/" gives offset 5, an empty string.
TEST(FileNameTest, RemovePathPointsIntoTheArgument) {
    struct Case {
        const char* name;
        size_t offset;  // where the result starts
    };
    const Case cases[] = {
        {"data/net", 5}, {"/net", 1}, {"net", 0}, {"data/", 5}, {"a/b/c.mtx", 4}, {"", 0}, {"/", 1},
    };
    for (const Case& c : cases) {
        char buf[64];
        std::strcpy(buf, c.name);
        char* result = removePath(buf);
        EXPECT_EQ(result, buf + c.offset) << c.name;
        EXPECT_STREQ(buf, c.name) << "the argument is not changed";
    }
}

// Removing the extension first and then the path gives the bare name.
TEST(FileNameTest, ExtensionThenPathGivesTheBaseName) {
    char buf[] = "data/net.mtx";
    removeExtension(buf);
    EXPECT_STREQ(removePath(buf), "net");
}

// A private temporary directory, removed with its files afterwards.
class TempDirTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.ok());
        dir = tmp.path();
    }
    std::string path(const char* name) { return tmp.file(name); }
    // Lists the entry names in /proc/self/fd. If the directory cannot be opened the set is empty,
    // and the leak check compares two empty sets.
    static std::set<std::string> openDescriptors() {
        std::set<std::string> fds;
        DIR* d = opendir("/proc/self/fd");
        if (d == nullptr) return fds;
        while (dirent* e = readdir(d)) fds.insert(e->d_name);
        closedir(d);
        return fds;
    }

    testsupport::TempDir tmp;
    std::string dir;
};

TEST_F(TempDirTest, FileExists) {
    std::string readable = path("readable.txt");
    std::ofstream(readable) << "x\n";
    std::string unreadable = path("unreadable.txt");
    std::ofstream(unreadable) << "x\n";
    // Mode 0 takes away every permission bit, so a non-root process cannot open the file.
    chmod(unreadable.c_str(), 0);

    // The descriptor snapshot taken before the calls lets the test detect a stream that fileExists
    // leaves open.
    std::set<std::string> before = openDescriptors();
    EXPECT_TRUE(fileExists(readable.c_str()));
    EXPECT_FALSE(fileExists((dir + "/missing.txt").c_str()));
    EXPECT_FALSE(fileExists((dir + "/no/such/dir").c_str()));
    if (geteuid() != 0) {
        // Permission bits do not bind the superuser.
        EXPECT_FALSE(fileExists(unreadable.c_str()));
    }
    EXPECT_EQ(openDescriptors(), before) << "no stream is left open";
}

// Each value is written with six decimals, with sep between values and a newline after each row.
// Only the first ncols values of each row are written.
TEST_F(TempDirTest, WriteArray) {
    struct Case {
        const char* name;
        std::vector<std::vector<double>> rows;
        int ncols;
        char sep;
        const char* expected;
    };
    const Case cases[] = {
        {"two rows", {{1, 2.5}, {3, 4}}, 2, ',', "1.000000,2.500000\n3.000000,4.000000\n"},
        {"tab separator", {{-0.25, 1e-7, 10}}, 3, '\t', "-0.250000\t0.000000\t10.000000\n"},
        {"no values per row", {{}, {}}, 0, ',', "\n\n"},
        {"no rows", {}, 2, ',', ""},
        {"fewer columns than stored", {{1, 2, 3}}, 1, ' ', "1.000000\n"},
    };
    int k = 0;
    for (const Case& c : cases) {
        std::vector<double*> rowPtrs;
        // The rows are copied because the cases are const, and writeArray takes non-const double
        // pointers.
        std::vector<std::vector<double>> rows = c.rows;
        for (auto& r : rows) rowPtrs.push_back(r.data());
        std::string file = path(("out" + std::to_string(k++) + ".txt").c_str());
        // Existing content must be replaced, not appended to. Stdout is captured to show that
        // success prints nothing.
        std::ofstream(file) << "old content that must go\n";
        testing::internal::CaptureStdout();
        writeArray(file.c_str(), rowPtrs.data(), static_cast<int>(rows.size()), c.ncols, c.sep);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.name;
        EXPECT_EQ(testsupport::readWholeFile(file), c.expected) << c.name;
    }
}

// The parent directory does not exist, so opening fails. The error goes to stdout and no file is
// created.
TEST_F(TempDirTest, WriteArrayReportsAFileThatCannotBeOpened) {
    std::string bad = dir + "/missing-dir/out.txt";
    double row[] = {1.0};
    double* rows[] = {row};
    testing::internal::CaptureStdout();
    writeArray(bad.c_str(), rows, 1, 1, ',');
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Cannot open output file: '" + bad + "'\n");
    EXPECT_FALSE(fileExists(bad.c_str()));
}

}  // namespace
