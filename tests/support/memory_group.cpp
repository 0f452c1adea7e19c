#include "tests/support/memory_group.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "matrix/memory_group.h"

namespace testsupport {

namespace {

// Writes text into a control group file; false when the kernel refuses it.
bool writeGroupFile(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    out.flush();
    return static_cast<bool>(out);
}

}  // namespace

TestMemoryGroup::TestMemoryGroup(double limitBytes) {
    std::vector<MemoryGroupPlace> places = findMemoryGroups("/proc/self/cgroup", "/proc/self/mountinfo");
    if (places.empty()) {
        whyNot_ = "no memory control group controller is mounted for this process";
        return;
    }
    // v1: below the own group; v2: below the root, the one group with
    // processes whose children may have a memory controller.
    const MemoryGroupPlace& place = places.front();
    const std::string parent = place.unified ? place.mountPoint : place.mountPoint + place.below;
    static int made = 0;
    const std::string path = parent + "/tobrin-test-" + std::to_string(getpid()) + "-" + std::to_string(made++);
    if (mkdir(path.c_str(), 0755) != 0) {
        whyNot_ = "cannot make the control group " + path + ": " + std::strerror(errno);
        return;
    }
    const std::string limitFile = path + (place.unified ? "/memory.max" : "/memory.limit_in_bytes");
    if (!writeGroupFile(limitFile, std::to_string(static_cast<unsigned long long>(limitBytes)))) {
        whyNot_ = "cannot limit the control group's memory in " + limitFile;
        rmdir(path.c_str());
        return;
    }
    path_ = path;
}

TestMemoryGroup::~TestMemoryGroup() {
    if (!path_.empty()) rmdir(path_.c_str());
}

bool joinMemoryGroup(const std::string& dir) {
    return writeGroupFile(dir + "/cgroup.procs", std::to_string(getpid()));
}

}  // namespace testsupport
