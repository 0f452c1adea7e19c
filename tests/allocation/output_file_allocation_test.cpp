// Running out of memory at any allocation while the output file is created,
// written and finished, with files without a name and without: the output
// is finished or refused, or std::bad_alloc comes out, and the directory
// then holds the whole file or nothing at all.

#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/output_file.h"
#include "tests/allocation/failing_new.h"
#include "tests/support/files.h"
#include "tests/support/unnamed_files.h"

namespace {

class OutputFileAllocation : public testing::TestWithParam<bool> {};

TEST_P(OutputFileAllocation, LeavesTheWholeFileOrNothing) {
    const bool named = GetParam();
    testsupport::TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string path = dir.file("out.tree");
    std::unique_ptr<testsupport::UnnamedFilesRefused> refused;
    if (named) refused = std::make_unique<testsupport::UnnamedFilesRefused>();
    // Each allocation in turn fails, until one run needs no more.
    for (long failAt = 1;; failAt++) {
        SCOPED_TRACE(failAt);
        ASSERT_LT(failAt, 1000) << "the output never finishes";
        bool threw = false;
        bool finished = false;
        bool wasNamed = named;
        {
            testsupport::AllocationFaults faults(failAt);
            try {
                OutputFile output(path.c_str());
                if (output.create()) {
                    wasNamed = output.named();
                    fputs("tree\n", output.stream());
                    finished = output.finish();
                }
            } catch (const std::bad_alloc&) {
                threw = true;
            }
        }
        if (wasNamed != named) GTEST_SKIP() << "no files without a name in " << dir.path();
        if (finished) {
            EXPECT_EQ(testsupport::readWholeFile(path), "tree\n");
            EXPECT_EQ(testsupport::listDirectory(dir.path()), std::vector<std::string>{"out.tree"});
        } else {
            EXPECT_EQ(testsupport::listDirectory(dir.path()), std::vector<std::string>{});
        }
        if (!threw) {
            EXPECT_TRUE(finished);
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, OutputFileAllocation, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "NamedFromTheStart" : "Unnamed";
                         });

}  // namespace
