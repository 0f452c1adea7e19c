// Names of the identifier file and of the output file formed from an input
// path, as the per-file run forms them: cut at the extension of the last
// path component, then ".ids" beside the input, and the base name with the
// option values in the current directory.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/naming.h"
#include "matrix/util.h"

namespace {

struct NamingCase {
    const char* name;
    std::string input;
    int members;
    int kMin;
    int kMax;
    std::string idFile;
    std::string outFile;
};

void PrintTo(const NamingCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string kLongDir(300, 'd');
const std::string kLongBase(300, 'b');

const NamingCase kNaming[] = {
    {"beside_input", "data/net.mtx", 100, 5, 10, "data/net.ids", "net.100.k5_10.tree"},
    {"no_directory", "net.mtx", 2, 3, 4, "net.ids", "net.2.k3_4.tree"},
    {"no_extension", "net", 100, 5, 10, "net.ids", "net.100.k5_10.tree"},
    {"last_dot_only", "archive.tar.gz", 1, 1, 1, "archive.tar.ids", "archive.tar.1.k1_1.tree"},
    {"dot_in_directory", "data.old/net", 100, 5, 10, "data.old/net.ids", "net.100.k5_10.tree"},
    {"dots_in_directory_and_name", "sub.d/net.mtx", 100, 5, 10, "sub.d/net.ids", "net.100.k5_10.tree"},
    {"dot_slash", "./net", 100, 5, 10, "./net.ids", "net.100.k5_10.tree"},
    {"hidden_name", "dir/.hidden.mtx", 2, 2, 2, "dir/.hidden.ids", ".hidden.2.k2_2.tree"},
    {"absolute", "/srv/m/g.mtx", 7, 2, 9, "/srv/m/g.ids", "g.7.k2_9.tree"},
    {"negative_values", "net.mtx", -3, -1, -2, "net.ids", "net.-3.k-1_-2.tree"},
    {"large_values", "n.mtx", 2147483647, -2147483647 - 1, 0, "n.ids", "n.2147483647.k-2147483648_0.tree"},
    {"long_path", kLongDir + "/" + kLongBase + ".mtx", 100, 5, 10, kLongDir + "/" + kLongBase + ".ids",
     kLongBase + ".100.k5_10.tree"},
};

class OutputNaming : public testing::TestWithParam<NamingCase> {};

TEST_P(OutputNaming, IdFileAndTreeName) {
    const NamingCase& c = GetParam();
    std::vector<char> path(c.input.begin(), c.input.end());
    path.push_back('\0');
    removeExtension(path.data());

    char* idFile = makeIdFileName(path.data());
    char* outFile = makeOutputName(removePath(path.data()), c.members, c.kMin, c.kMax);
    EXPECT_EQ(std::string(idFile), c.idFile);
    EXPECT_EQ(std::string(outFile), c.outFile);
    delete[] idFile;
    delete[] outFile;
}

INSTANTIATE_TEST_SUITE_P(Table, OutputNaming, testing::ValuesIn(kNaming),
                         [](const testing::TestParamInfo<NamingCase>& info) { return std::string(info.param.name); });

}  // namespace
