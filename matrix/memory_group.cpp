#include "matrix/memory_group.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace {

// The whole content of a file; false when it cannot be opened or read (a
// directory in its place cannot be read either).
bool readText(const std::string& path, std::string* text) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    text->clear();
    char buffer[4096];
    bool ok = true;
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ok = false;
        if (got <= 0) break;
        text->append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return ok;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    return parts;
}

bool listHas(const std::string& commaList, const std::string& item) {
    for (const std::string& entry : split(commaList, ',')) {
        if (entry == item) return true;
    }
    return false;
}

// A path of /proc/self/mountinfo with its octal escapes ("\040" for a space)
// turned back into the characters.
std::string unescape(const std::string& field) {
    std::string path;
    for (std::size_t i = 0; i < field.size(); i++) {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' &&
            field[i + 1] <= '3' && field[i + 2] >= '0' && field[i + 2] <= '7' &&
            field[i + 3] >= '0' && field[i + 3] <= '7') {
            path += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                      (field[i + 3] - '0'));
            i += 3;
        } else {
            path += field[i];
        }
    }
    return path;
}

// The group paths of the process: the v1 memory controller's and the v2
// hierarchy's ("0::/path"), each empty when absent.
void groupPaths(const std::string& cgroupText, std::string* v1, std::string* v2) {
    for (const std::string& line : split(cgroupText, '\n')) {
        std::size_t first = line.find(':');
        std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string id = line.substr(0, first);
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (path.empty() || path[0] != '/') continue;
        if (listHas(controllers, "memory")) *v1 = path;
        if (id == "0" && controllers.empty()) *v2 = path;
    }
}

// The part of the group path below the mount's root: "" for the root itself,
// false when the group does not lie under it.
bool pathBelowRoot(const std::string& path, const std::string& root, std::string* below) {
    if (root == "/") {
        *below = path == "/" ? "" : path;
        return true;
    }
    if (path == root) {
        below->clear();
        return true;
    }
    if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
        path[root.size()] == '/') {
        *below = path.substr(root.size());
        return true;
    }
    return false;
}

// Reads a limit: a whole number of bytes, optionally followed by white
// space. False for "max", for a v1 value from 2^62 up (the kernel's "no
// limit" is 2^63 less a page) and for anything else.
bool parseLimit(const std::string& text, double* bytes) {
    std::size_t end = text.find_last_not_of(" \t\n");
    if (end == std::string::npos) return false;
    const std::string value = text.substr(0, end + 1);
    if (value.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    unsigned long long parsed = std::strtoull(value.c_str(), nullptr, 10);
    if (errno != 0 || parsed >= (1ULL << 62)) return false;
    *bytes = static_cast<double>(parsed);
    return true;
}

// The limit in the file, lowering *smallest when there is one.
void lowerByFile(const std::string& path, double* smallest) {
    std::string text;
    double bytes = 0.0;
    if (readText(path, &text) && parseLimit(text, &bytes) && bytes < *smallest) *smallest = bytes;
}

// The v1 group's effective limit, the "hierarchical_memory_limit" line of
// its memory.stat, lowering *smallest when there is one.
void lowerByStat(const std::string& path, double* smallest) {
    std::string text;
    if (!readText(path, &text)) return;
    const std::string key = "hierarchical_memory_limit ";
    for (const std::string& line : split(text, '\n')) {
        double bytes = 0.0;
        if (line.compare(0, key.size(), key) == 0 && parseLimit(line.substr(key.size()), &bytes) &&
            bytes < *smallest) {
            *smallest = bytes;
        }
    }
}

}  // namespace

std::vector<MemoryGroupPlace> findMemoryGroups(const std::string& cgroupFile,
                                               const std::string& mountinfoFile) {
    std::vector<MemoryGroupPlace> places;
    std::string cgroupText, mountText;
    if (!readText(cgroupFile, &cgroupText) || !readText(mountinfoFile, &mountText)) return places;
    std::string v1Path, v2Path;
    groupPaths(cgroupText, &v1Path, &v2Path);
    bool v1Found = false, v2Found = false;
    // Fields: id, parent, device, root, mount point, options, optional
    // fields, "-", file system type, source, super options.
    for (const std::string& line : split(mountText, '\n')) {
        std::vector<std::string> fields = split(line, ' ');
        std::size_t dash = 6;
        while (dash < fields.size() && fields[dash] != "-") dash++;
        if (dash + 1 >= fields.size()) continue;
        const std::string& type = fields[dash + 1];
        const std::string superOptions = dash + 3 < fields.size() ? fields[dash + 3] : "";
        MemoryGroupPlace place;
        place.mountPoint = unescape(fields[4]);
        const std::string root = unescape(fields[3]);
        if (!v1Found && !v1Path.empty() && type == "cgroup" && listHas(superOptions, "memory") &&
            pathBelowRoot(v1Path, root, &place.below)) {
            v1Found = true;
            places.push_back(place);
        } else if (!v2Found && !v2Path.empty() && type == "cgroup2" &&
                   pathBelowRoot(v2Path, root, &place.below)) {
            v2Found = true;
            place.unified = true;
            places.push_back(place);
        }
    }
    return places;
}

double memoryGroupLimit(const std::string& cgroupFile, const std::string& mountinfoFile) {
    double smallest = std::numeric_limits<double>::infinity();
    for (const MemoryGroupPlace& place : findMemoryGroups(cgroupFile, mountinfoFile)) {
        const std::string limitFile = place.unified ? "/memory.max" : "/memory.limit_in_bytes";
        // The group and each ancestor up to the mount point.
        std::string dir = place.mountPoint + place.below;
        if (!place.unified) lowerByStat(dir + "/memory.stat", &smallest);
        for (;;) {
            lowerByFile(dir + limitFile, &smallest);
            if (dir.size() <= place.mountPoint.size()) break;
            dir.resize(dir.find_last_of('/'));
        }
    }
    return smallest;
}

double memoryGroupLimit() {
    return memoryGroupLimit("/proc/self/cgroup", "/proc/self/mountinfo");
}
