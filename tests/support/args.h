#ifndef TOBRIN_TESTS_SUPPORT_ARGS_H
#define TOBRIN_TESTS_SUPPORT_ARGS_H

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// An argument vector for the option parser, which may permute it; argv[0]
// is "tobrin".
class Args {
public:
    explicit Args(std::vector<std::string> args) : strings_(std::move(args)) {
        strings_.insert(strings_.begin(), "tobrin");
        for (std::string& s : strings_) {
            pointers_.push_back(&s[0]);
        }
        pointers_.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(strings_.size()); }
    char** argv() { return pointers_.data(); }

private:
    std::vector<std::string> strings_;
    std::vector<char*> pointers_;
};

}  // namespace testsupport

#endif
