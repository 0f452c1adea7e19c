#ifndef TOBRIN_TESTS_SUPPORT_MEMORY_GROUP_H
#define TOBRIN_TESTS_SUPPORT_MEMORY_GROUP_H

// A real memory control group made for a test, with a memory limit.

#include <string>

namespace testsupport {

// A fresh memory control group limited to `limitBytes`: under cgroup v1 a
// child of this process's own memory group, under cgroup v2 a child of the
// hierarchy's root. Removed when the object goes; the processes put into it
// must have ended by then. Making it needs root and a memory controller.
class TestMemoryGroup {
public:
    explicit TestMemoryGroup(double limitBytes);
    ~TestMemoryGroup();
    TestMemoryGroup(const TestMemoryGroup&) = delete;
    TestMemoryGroup& operator=(const TestMemoryGroup&) = delete;

    bool ok() const { return !path_.empty(); }
    // The group's directory ("" when it could not be made).
    const std::string& path() const { return path_; }
    // Why it could not be made (for GTEST_SKIP).
    const std::string& whyNot() const { return whyNot_; }

private:
    std::string path_;
    std::string whyNot_;
};

// Meant for a child process: moves it into the group whose directory is dir
// (writes its id into cgroup.procs). False when that fails.
bool joinMemoryGroup(const std::string& dir);

}  // namespace testsupport

#endif
