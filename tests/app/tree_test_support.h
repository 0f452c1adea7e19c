#ifndef TOBRIN_TESTS_APP_TREE_TEST_SUPPORT_H
#define TOBRIN_TESTS_APP_TREE_TEST_SUPPORT_H

// Helpers shared by the tests of the ensemble and of the soft-hierarchy
// writer: splitting lines and fields, the check of a tree's numbers, and the
// masking of the wall-clock figures in progress output.

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace treetest {

inline std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    while (start < text.size()) {
        std::string::size_type end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

inline std::vector<std::string> splitOn(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (true) {
        std::string::size_type end = text.find(sep, start);
        if (end == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// The first number of a tree's leaf and merge lines that is out of place,
// with its line, or "" when there is none: every number must read whole as
// a double, the average similarity lie in [0, 1] as written (rounding to
// three decimals absorbs a last-bit excess), the share in (0, 1], and the
// memberships be finite and not negative.
inline std::string treeNumberFault(const std::string& tree) {
    for (const std::string& line : splitLines(tree)) {
        std::vector<std::string> f = splitOn(line, '\t');
        size_t first = f[0] == "leaf" ? 2 : f[0] == "merge" ? 4 : 0;
        if (first == 0) continue;
        if (f.size() != first + 3) return "wrong field count in line: " + line;
        std::vector<std::string> numbers = {f[first], f[first + 1]};
        for (const std::string& m : splitOn(f[first + 2], ',')) numbers.push_back(m);
        for (size_t k = 0; k < numbers.size(); k++) {
            char* end = nullptr;
            double x = std::strtod(numbers[k].c_str(), &end);
            bool fault = numbers[k].empty() || *end != '\0' || !std::isfinite(x) || x < 0.0 || (k <= 1 && x > 1.0) ||
                         (k == 1 && x == 0.0);
            if (fault) return "\"" + numbers[k] + "\" in line: " + line;
        }
    }
    return "";
}

// Replaces each figure "<digits>.<three digits>" that directly follows one
// of the markers by "T".
inline std::string maskAfter(const std::string& text, const std::string& marker) {
    std::string out;
    std::string::size_type pos = 0;
    while (true) {
        std::string::size_type at = text.find(marker, pos);
        if (at == std::string::npos) break;
        std::string::size_type start = at + marker.size();
        std::string::size_type end = start;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') end++;
        bool figure = end > start && end + 4 <= text.size() && text[end] == '.';
        for (int d = 1; figure && d <= 3; d++) figure = text[end + d] >= '0' && text[end + d] <= '9';
        out += text.substr(pos, start - pos);
        if (figure) {
            out += "T";
            pos = end + 4;
        } else {
            pos = start;
        }
    }
    return out + text.substr(pos);
}

// Replaces the elapsed-time figures of the progress lines by "T", so that
// output can be compared byte for byte everywhere else.
inline std::string maskTimes(const std::string& text) {
    std::string s = maskAfter(text, "Total generation time=");
    s = maskAfter(s, "Time(sec): find=");
    return maskAfter(s, " merge=");
}

}  // namespace treetest

#endif
