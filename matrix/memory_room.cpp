#include "matrix/memory_room.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "matrix/memory_group.h"

namespace {

// Bytes of the field of /proc/self/statm (0: the address space held, 1: the
// resident memory), or -1 when unknown.
double statmBytes(int field) {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return -1.0;
    unsigned long pages[2] = {0, 0};
    int got = std::fscanf(f, "%lu %lu", &pages[0], &pages[1]);
    std::fclose(f);
    if (got <= field) return -1.0;
    return static_cast<double>(pages[field]) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

}  // namespace

bool memoryWithinReach(double bytes) {
    if (!(bytes >= 0.0)) return false;
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0 &&
        bytes > static_cast<double>(pages) * static_cast<double>(pageSize)) {
        return false;
    }
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        double inUse = statmBytes(0);
        if (inUse >= 0.0 && bytes > static_cast<double>(limit.rlim_cur) - inUse) return false;
    }
    // Set against the control group's limit is what this process holds in
    // memory now (its resident set), not the group's whole usage. That usage
    // also counts the page cache of the files read (the input's pages), which
    // the kernel reclaims before it kills anything, and the memory of other
    // processes in the group, which comes and goes: counting them would
    // refuse runs that fit. The resident set is charged to the group (or, for
    // pages of shared libraries first read elsewhere, counted as if it were,
    // which only errs on the side of refusing) and stays while the work runs,
    // so a request refused here would take the process past the limit.
    double groupLimit = memoryGroupLimit();
    if (std::isfinite(groupLimit)) {
        double resident = statmBytes(1);
        if (bytes > groupLimit - (resident > 0.0 ? resident : 0.0)) return false;
    }
    return true;
}
