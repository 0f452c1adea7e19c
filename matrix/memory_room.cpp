#include "matrix/memory_room.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace {

// Bytes of address space the process holds now, or -1 when unknown.
double addressSpaceInUse() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return -1.0;
    unsigned long pages = 0;
    int got = std::fscanf(f, "%lu", &pages);
    std::fclose(f);
    if (got != 1) return -1.0;
    return static_cast<double>(pages) * static_cast<double>(sysconf(_SC_PAGESIZE));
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
        double inUse = addressSpaceInUse();
        if (inUse >= 0.0 && bytes > static_cast<double>(limit.rlim_cur) - inUse) return false;
    }
    return true;
}
