// Finding the memory limit of the process's control group from files in
// the form of /proc/self/cgroup and /proc/self/mountinfo, whose mount points
// lie in a temporary directory with the groups' limit files.

#include "matrix/memory_group.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/files.h"

namespace {

const double kNone = std::numeric_limits<double>::infinity();
const char* const kNoLimitV1 = "9223372036854771712\n";

// Mount tables; "$T" stands for the temporary directory. A v1 layout with a
// v2 hierarchy beside it that has no memory controller (as on many
// machines), a v1 layout without any v2 hierarchy, and a pure v2 layout.
const char* const kHybridMounts =
    "31 22 0:28 / $T/fs ro,nosuid,nodev,noexec shared:9 - tmpfs tmpfs ro,mode=755\n"
    "32 31 0:29 / $T/fs/unified rw,nosuid,nodev,noexec,relatime shared:10 - cgroup2 cgroup2 rw\n"
    "34 31 0:31 / $T/fs/cpu,cpuacct rw,nosuid,nodev,noexec,relatime shared:12 - cgroup cgroup rw,cpu,cpuacct\n"
    "35 31 0:32 / $T/fs/memory rw,nosuid,nodev,noexec,relatime shared:13 - cgroup cgroup rw,memory\n";
const char* const kV1Mounts =
    "31 22 0:28 / $T/fs rw,relatime - tmpfs tmpfs rw,mode=755\n"
    "35 31 0:32 / $T/fs/memory rw,relatime - cgroup cgroup rw,memory\n";
const char* const kV2Mounts =
    "30 24 0:26 / $T/fs rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 rw,nsdelegate\n";

struct GroupCase {
    const char* name;
    const char* cgroup;     // content of the cgroup file, nullptr: missing
    const char* mountinfo;  // content of the mountinfo file, nullptr: missing
    // Files below the temporary directory; a null content makes a directory
    // in place of the file.
    std::vector<std::pair<std::string, const char*>> files;
    double limit;
};

const GroupCase kCases[] = {
    {"V1OwnLimit",
     "5:cpu,cpuacct:/\n4:memory:/jobs/a\n0::/\n",
     kHybridMounts,
     {{"fs/memory/memory.limit_in_bytes", kNoLimitV1},
      {"fs/memory/jobs/memory.limit_in_bytes", kNoLimitV1},
      {"fs/memory/jobs/a/memory.limit_in_bytes", "60000000\n"}},
     60000000},
    {"V1SmallerAncestor",
     "4:memory:/jobs/a\n",
     kV1Mounts,
     {{"fs/memory/memory.limit_in_bytes", kNoLimitV1},
      {"fs/memory/jobs/memory.limit_in_bytes", "40000000\n"},
      {"fs/memory/jobs/a/memory.limit_in_bytes", "60000000\n"}},
     40000000},
    {"V1EffectiveLimitInStat",
     "4:memory:/jobs/a\n",
     kV1Mounts,
     {{"fs/memory/jobs/a/memory.limit_in_bytes", kNoLimitV1},
      {"fs/memory/jobs/a/memory.stat",
       "cache 4096\nrss 0\nhierarchical_memory_limit 30000000\nhierarchical_memsw_limit 9223372036854771712\n"}},
     30000000},
    {"V1NoLimitValues",
     "4:memory:/jobs/a\n",
     kV1Mounts,
     {{"fs/memory/memory.limit_in_bytes", kNoLimitV1},
      {"fs/memory/jobs/memory.limit_in_bytes", kNoLimitV1},
      {"fs/memory/jobs/a/memory.limit_in_bytes", kNoLimitV1},
      {"fs/memory/jobs/a/memory.stat", "hierarchical_memory_limit 9223372036854771712\n"}},
     kNone},
    {"V1ControllerMountedWithAnother",
     "3:cpu,memory:/a\n",
     "35 31 0:32 / $T/fs/cpu,memory rw - cgroup cgroup rw,cpu,memory\n",
     {{"fs/cpu,memory/a/memory.limit_in_bytes", "50000000\n"}},
     50000000},
    {"V1BesideV2WithoutMemory",
     "4:memory:/process_api/x\n0::/\n",
     kHybridMounts,
     {{"fs/memory/process_api/x/memory.limit_in_bytes", "70000000\n"}, {"fs/unified/cgroup.procs", ""}},
     70000000},
    {"V2OwnLimit",
     "0::/user.slice/job\n",
     kV2Mounts,
     {{"fs/user.slice/memory.max", "max\n"}, {"fs/user.slice/job/memory.max", "50000000\n"}},
     50000000},
    {"V2SmallerAncestor",
     "0::/user.slice/job\n",
     kV2Mounts,
     {{"fs/user.slice/memory.max", "40000000\n"}, {"fs/user.slice/job/memory.max", "max\n"}},
     40000000},
    {"V2Max",
     "0::/user.slice/job\n",
     kV2Mounts,
     {{"fs/user.slice/memory.max", "max\n"}, {"fs/user.slice/job/memory.max", "max\n"}},
     kNone},
    // The v2 line counts only where a cgroup2 file system is mounted.
    {"V2LineWithoutV2Mount",
     "0::/job\n",
     kV1Mounts,
     {{"fs/memory/job/memory.max", "50000000\n"}, {"fs/memory/job/memory.limit_in_bytes", "50000000\n"}},
     kNone},
    // In a container the mount's root is the container's own group: only
    // the part of the group path below it is joined to the mount point.
    {"ContainerMountRootIsOwnGroup",
     "4:memory:/docker/abc\n",
     "35 31 0:32 /docker/abc $T/fs/memory ro,nosuid - cgroup cgroup rw,memory\n",
     {{"fs/memory/memory.limit_in_bytes", "80000000\n"}},
     80000000},
    {"ContainerGroupBelowMountRoot",
     "4:memory:/docker/abc/inner\n",
     "35 31 0:32 /docker/abc $T/fs/memory ro,nosuid - cgroup cgroup rw,memory\n",
     {{"fs/memory/memory.limit_in_bytes", kNoLimitV1}, {"fs/memory/inner/memory.limit_in_bytes", "90000000\n"}},
     90000000},
    {"ContainerV2",
     "0::/kube/pod\n",
     "30 24 0:26 /kube/pod $T/fs rw,relatime - cgroup2 cgroup2 rw\n",
     {{"fs/memory.max", "65000000\n"}},
     65000000},
    {"EscapedMountPoint",
     "4:memory:/a\n",
     "35 31 0:32 / $T/fs/mem\\040ory rw - cgroup cgroup rw,memory\n",
     {{"fs/mem ory/a/memory.limit_in_bytes", "55000000\n"}},
     55000000},
    {"NoMemoryController",
     "5:cpu,cpuacct:/\n",
     kHybridMounts,
     {{"fs/memory/memory.limit_in_bytes", "60000000\n"}, {"fs/memory.max", "60000000\n"}},
     kNone},
    {"MemoryControllerNotMounted",
     "4:memory:/a\n",
     "31 22 0:28 / $T/fs rw,relatime - tmpfs tmpfs rw,mode=755\n",
     {{"fs/a/memory.limit_in_bytes", "60000000\n"}, {"fs/memory/a/memory.limit_in_bytes", "60000000\n"}},
     kNone},
    {"CgroupFileMissing", nullptr, kV1Mounts, {{"fs/memory/memory.limit_in_bytes", "60000000\n"}}, kNone},
    {"MountinfoMissing", "4:memory:/\n", nullptr, {{"fs/memory/memory.limit_in_bytes", "60000000\n"}}, kNone},
    // A file that cannot be read gives no limit; the ancestors' still count.
    {"UnreadableLimitFile",
     "4:memory:/jobs/a\n",
     kV1Mounts,
     {{"fs/memory/jobs/memory.limit_in_bytes", "90000000\n"}, {"fs/memory/jobs/a/memory.limit_in_bytes", nullptr}},
     90000000},
    {"GarbledCgroupFile",
     "memory /jobs/a\n4-memory-/jobs/a\n",
     kV1Mounts,
     {{"fs/memory/jobs/a/memory.limit_in_bytes", "60000000\n"}},
     kNone},
    {"GarbledMountinfo",
     "4:memory:/jobs/a\n",
     "35 31 0:32 / $T/fs/memory rw,relatime cgroup cgroup rw,memory\n35 31\n",
     {{"fs/memory/jobs/a/memory.limit_in_bytes", "60000000\n"}},
     kNone},
};

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Makes every directory on the way to path (relative to base).
void makeDirectories(const std::string& base, const std::string& path) {
    for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        mkdir((base + "/" + path.substr(0, slash)).c_str(), 0755);
    }
    mkdir((base + "/" + path).c_str(), 0755);
}

// The limit found for the files of a case.
double limitOf(const char* cgroup, const char* mountinfo,
               const std::vector<std::pair<std::string, const char*>>& files) {
    testsupport::TempDir dir;
    if (!dir.ok()) return -1.0;
    for (const auto& file : files) {
        const std::size_t slash = file.first.rfind('/');
        if (slash != std::string::npos) makeDirectories(dir.path(), file.first.substr(0, slash));
        if (file.second == nullptr) {
            makeDirectories(dir.path(), file.first);
        } else {
            dir.write(file.first, file.second);
        }
    }
    if (cgroup != nullptr) dir.write("cgroup", cgroup);
    if (mountinfo != nullptr) dir.write("mountinfo", replaceAll(mountinfo, "$T", dir.path()));
    return memoryGroupLimit(dir.file("cgroup"), dir.file("mountinfo"));
}

class MemoryGroupLimit : public testing::TestWithParam<GroupCase> {};

TEST_P(MemoryGroupLimit, FoundFromTheGroupFiles) {
    const GroupCase& c = GetParam();
    EXPECT_EQ(limitOf(c.cgroup, c.mountinfo, c.files), c.limit);
}

INSTANTIATE_TEST_SUITE_P(Layouts, MemoryGroupLimit, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<GroupCase>& info) { return std::string(info.param.name); });

// A limit file that holds anything but a whole number of bytes gives no
// limit, in either version.
TEST(MemoryGroupLimitValue, GarbledValuesGiveNoLimit) {
    const char* const garbled[] = {
        "",      "\n",          "abc\n",       "60000000abc\n",       "-60000000\n",
        "6e7\n", "+60000000\n", "0x3938700\n", "60000000 70000000\n", "99999999999999999999999\n"};
    for (const char* value : garbled) {
        SCOPED_TRACE(std::string("value \"") + value + "\"");
        EXPECT_EQ(limitOf("4:memory:/a\n", kV1Mounts, {{"fs/memory/a/memory.limit_in_bytes", value}}), kNone);
        EXPECT_EQ(limitOf("0::/a\n", kV2Mounts, {{"fs/a/memory.max", value}}), kNone);
    }
}

}  // namespace
