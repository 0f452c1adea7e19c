#ifndef TOBRIN_MATRIX_MEMORY_GROUP_H
#define TOBRIN_MATRIX_MEMORY_GROUP_H

// The memory limit of the control group the process runs in (containers,
// batch schedulers and services limit memory this way, not with ulimit -v).

#include <string>
#include <vector>

// Where the memory controller keeps the process's group: the directory the
// controller is mounted on, and the group's path below it ("" when the
// group is the mount's own root, as inside many containers).
struct MemoryGroupPlace {
    std::string mountPoint;
    std::string below;     // "" or "/a/b"
    bool unified = false;  // cgroup v2 (memory.max) rather than v1
};

// The places of the process's memory group, read from a file in the form of
// /proc/self/cgroup and one in the form of /proc/self/mountinfo: the v1
// memory controller's and the v2 hierarchy's, where each is mounted and the
// group lies below the mount's root. Empty when neither is found or a file
// cannot be read.
std::vector<MemoryGroupPlace> findMemoryGroups(const std::string& cgroupFile,
                                               const std::string& mountinfoFile);

// The smallest memory limit, in bytes, of the group and its ancestors up to
// the mount point in every place: v2 "memory.max", v1
// "memory.limit_in_bytes" and the v1 group's effective
// "hierarchical_memory_limit" from "memory.stat" (which also covers the
// ancestors above the mount's root). "max" and v1 values from 2^62 up mean no
// limit; a file that is missing, cannot be read or holds anything but a
// number gives none. Infinity when there is no limit.
double memoryGroupLimit(const std::string& cgroupFile, const std::string& mountinfoFile);

// The limit of this process's group, from /proc/self/cgroup and
// /proc/self/mountinfo.
double memoryGroupLimit();

#endif
