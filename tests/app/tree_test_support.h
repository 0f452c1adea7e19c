#ifndef TOBRIN_TESTS_APP_TREE_TEST_SUPPORT_H
#define TOBRIN_TESTS_APP_TREE_TEST_SUPPORT_H

// Helpers shared by the tests of the ensemble and of the soft-hierarchy
// writer: splitting lines and fields, and the masking of the wall-clock
// figures in progress output.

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
