// The output file written under a temporary name: the name it takes beside
// the final one.

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/output_file.h"
#include "tests/support/files.h"

namespace {

using testsupport::TempDir;

// The longest file name the directory takes, or 0 when it cannot be told.
size_t longestName(const std::string& dir) {
    long max = pathconf(dir.c_str(), _PC_NAME_MAX);
    return max > 0 ? static_cast<size_t>(max) : 0;
}

// Every final name the directory takes can be written, however long: the
// temporary name is short, hidden and lies beside it. A name one byte too
// long is refused before anything is created.
TEST(OutputFileName, TemporaryNameFitsWhereverTheFinalNameDoes) {
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const size_t limit = longestName(dir.path());
    if (limit == 0) GTEST_SKIP() << "the longest file name here is unknown";
    for (size_t length : {size_t(1), limit - 20, limit}) {
        SCOPED_TRACE(length);
        const std::string base(length, 'n');
        OutputFile output(dir.file(base).c_str());
        ASSERT_TRUE(output.create());
        const std::string temporary = output.temporaryName();
        ASSERT_EQ(temporary.compare(0, dir.path().size() + 1, dir.path() + "/"), 0) << temporary;
        const std::string name = temporary.substr(dir.path().size() + 1);
        EXPECT_EQ(name.find('/'), std::string::npos) << name;
        EXPECT_EQ(name.rfind(".tobrin.", 0), 0u) << name;
        EXPECT_EQ(name.substr(name.size() - 4), ".tmp") << name;
        EXPECT_LE(name.size(), 53u) << name;
        fputs("tree\n", output.stream());
        ASSERT_TRUE(output.finish());
        EXPECT_EQ(testsupport::readWholeFile(dir.file(base)), "tree\n");
        EXPECT_EQ(testsupport::listDirectory(dir.path()), std::vector<std::string>{base});
        unlink(dir.file(base).c_str());
    }
    OutputFile tooLong(dir.file(std::string(limit + 1, 'n')).c_str());
    EXPECT_FALSE(tooLong.create());
    EXPECT_EQ(testsupport::listDirectory(dir.path()), std::vector<std::string>{});
}

}  // namespace
