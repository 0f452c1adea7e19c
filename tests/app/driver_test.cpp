// The tool end to end through the built executable: statuses, streams and
// messages of the command line and of the per-file run, identifier files,
// normalisation, output naming and the run stopping at the first bad input.

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "tests/app/help_text.h"
#include "tests/app/tree_test_support.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"

using testsupport::pathExists;
using testsupport::readWholeFile;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// A symmetric 3x3 similarity matrix, upper triangle stored.
const char* const kSym3 =
    "%%MatrixMarket matrix coordinate real symmetric\n"
    "% three objects\n"
    "3 3 6\n"
    "1 1 1.0\n"
    "1 2 0.8\n"
    "1 3 0.1\n"
    "2 2 1.0\n"
    "2 3 0.2\n"
    "3 3 1.0\n";

// A full symmetric 3x3 matrix in a general file, every cell stored once.
std::string general3(double d, double a, double b, double c) {
    // The buffer holds the fixed header plus nine entries of the form "i j value" with %g output,
    // which never runs past a dozen or so characters, so 512 bytes leaves ample room. The "%%%%"
    // in the literal reaches snprintf as "%%", which it prints as the "%%" that opens the banner.
    char text[512];
    // The arguments fill rows d,a,b / a,d,c / b,c,d, so cell (i,j) always equals cell (j,i) and
    // the general file passes the symmetry check. For example, general3(1.0, 0.0, 0.5, 0.25)
    // stores 0.0 in (1,2) and (2,1), and the loader reports nonzeros=7 instead of 9.
    snprintf(text, sizeof(text),
             "%%%%MatrixMarket matrix coordinate real general\n"
             "3 3 9\n"
             "1 1 %g\n1 2 %g\n1 3 %g\n"
             "2 1 %g\n2 2 %g\n2 3 %g\n"
             "3 1 %g\n3 2 %g\n3 3 %g\n",
             d, a, b, a, d, c, b, c, d);
    // The char array is copied into the returned std::string here, before the buffer goes out of
    // scope.
    return text;
}

// Small ensemble settings that keep every run short.
const std::vector<std::string> kSmall = {"--members", "2", "--kmin", "2", "--kmax", "2", "--iters", "20"};
// This must match kSmall: the tree name is the input's base name, then the member count, then "k"
// with kmin_kmax. For example, --members=0 --kmin=1 --kmax=1 yields "net.0.k1_1.tree". Changing
// kSmall without this suffix breaks every test that looks for the tree.
const char* const kSmallSuffix = ".2.k2_2.tree";

// Options come first and inputs after them. The inputs keep their given order, and the tool
// processes them in that order.
std::vector<std::string> small(std::vector<std::string> inputs) {
    std::vector<std::string> args = kSmall;
    args.insert(args.end(), inputs.begin(), inputs.end());
    return args;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Keeps the newline. When there is no newline, find returns npos, and npos + 1 wraps to 0, so the
// result is an empty string rather than the whole text.
std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n') + 1);
}

// Each test runs the tool in a fresh empty directory.
class Driver : public testing::Test {
protected:
    // An ASSERT in SetUp stops the test before its body runs, so no test writes into a directory
    // that was never made.
    void SetUp() override {
        ASSERT_TRUE(dir_.ok());
        work_ = dir_.path();
    }

    // Every run uses work_ as the working directory, which is where the tool writes its tree
    // files. The default limits impose no address-space cap or uid change.
    RunResult run(const std::vector<std::string>& args,
                  const testsupport::ToolLimits& limits = testsupport::ToolLimits()) {
        return testsupport::runTool(TOBRIN_EXE, work_, args, limits);
    }
    std::string path(const std::string& name) const { return work_ + "/" + name; }
    void put(const std::string& name, const std::string& content) { writeFile(path(name), content); }
    // Creates the directory with mode 0755. The result of mkdir is not checked here, so a later
    // put or run is what shows a failure.
    void makeDir(const std::string& name) { mkdir(path(name).c_str(), 0755); }

    // Owns the temporary directory for the life of the test. work_ caches its path once SetUp has
    // checked it.
    TempDir dir_;
    std::string work_;
};

// Both streams are compared whole, so a single extra character in either one fails the case.
struct CommandCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* out;
    const char* err;
};

// Googletest calls this to print a parameter, so a failure shows the case name instead of the
// struct's raw bytes.
void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

// Order on the command line matters: help wins over a later bad option, and version wins over a
// later help. The message for kmax_below_kmin shows that --kmax defaults to 10. 4294967299 is 2^32
// + 3, so it catches a parse that keeps only the low 32 bits and would accept the value as 3.
const CommandCase kCommands[] = {
    {"help", {"--help"}, 0, kHelpText, ""},
    {"help_short_with_input", {"x.mtx", "-h"}, 0, kHelpText, ""},
    {"help_before_fault", {"-h", "--bogus"}, 0, kHelpText, ""},
    {"version", {"--version"}, 0, "tobrin " TOBRIN_VERSION "\n", ""},
    {"version_before_help", {"-V", "-h"}, 0, "tobrin " TOBRIN_VERSION "\n", ""},
    {"no_input", {}, 1, kHelpText, "At least one file should be specified.\n"},
    {"no_input_with_options", {"-m", "3", "--kmin=2"}, 1, kHelpText, "At least one file should be specified.\n"},
    {"invalid_number", {"--kmax=08", "a.mtx"}, 1, "", "tobrin: invalid numeric value: 08\n"},
    {"given_twice",
     {"-m", "5", "--members=5", "a.mtx"},
     1,
     "",
     "tobrin: `--members' (`-m') option given more than once\n"},
    // Option values are checked before any file is read.
    {"negative_members",
     {"--members=-1", "a.mtx"},
     1,
     "",
     "Invalid value for --members: -1 (must be at least 0). Aborting.\n"},
    {"zero_kmin",
     {"--kmin", "0", "--kmax", "3", "a.mtx"},
     1,
     "",
     "Invalid value for --kmin: 0 (must be at least 1). Aborting.\n"},
    {"kmax_below_kmin",
     {"--kmin=11", "a.mtx"},
     1,
     "",
     "Invalid value for --kmax: 10 (must be at least the value of --kmin, 11). Aborting.\n"},
    {"bad_value_without_input", {"--kmin=0"}, 1, "", "Invalid value for --kmin: 0 (must be at least 1). Aborting.\n"},
    {"members_beyond_int",
     {"-m", "4294967299", "a.mtx"},
     1,
     "",
     "Invalid value for --members: 4294967299 (must be a whole number from 0 to 2147483647). "
     "Aborting.\n"},
    {"beta_not_a_number",
     {"--beta=nan", "a.mtx"},
     1,
     "",
     "Invalid value for --beta: nan (must be from 0 to 1). Aborting.\n"},
};

// Mixing the fixture with the parameter interface gives each table row its own fresh directory.
class DriverCommand : public Driver, public testing::WithParamInterface<CommandCase> {};

// The exit check comes first and is fatal, so a run killed by a signal reports the signal instead
// of a confusing status mismatch.
TEST_P(DriverCommand, StatusAndStreams) {
    const CommandCase& c = GetParam();
    RunResult r = run(c.args);
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
}

// Googletest builds each test name from the case name. Names must therefore be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, DriverCommand, testing::ValuesIn(kCommands),
                         [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// Unlike help_before_fault, "-x" before "-h" fails: the first option the scanner rejects ends the
// run. The single-dash "-kmin=3" is refused as well. Only the "tobrin: " prefix of stderr is
// fixed, not the rest of the message.
TEST_F(Driver, ScannerDiagnosticsEndWithStatusOne) {
    const std::vector<std::vector<std::string>> cases = {
        {"-x", "-h"}, {"--kmin"}, {"--help=1"}, {"a.mtx", "--no-such-option"}, {"-kmin=3", "a.mtx"}};
    for (const auto& args : cases) {
        RunResult r = run(args);
        ASSERT_TRUE(r.exited);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_EQ(r.out, "") << args[0];
        // rfind with position 0 can only match at the start, so this is a starts-with test.
        EXPECT_EQ(r.err.rfind("tobrin: ", 0), 0u) << r.err;
    }
}

struct FailureCase {
    const char* name;
    const char* file;  // matrix file written into the directory (null: none)
    const char* content;
    const char* out;  // whole standard output
    const char* err;  // whole standard error
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

// A file that cannot be opened or parsed gets a line on stdout plus "Failed to load". A matrix
// that parses but is unusable gets only a stderr message after the processing line. not_symmetric
// stores 0.5 at (1,2) but 0.3 at (2,1).
const FailureCase kFailures[] = {
    {"missing_file", nullptr, nullptr, "Processing file net.mtx...\nNo such matrix file: 'net.mtx'\n",
     "Failed to load file net.mtx. Aborting.\n"},
    {"lower_case_banner", "net.mtx", "%%matrixmarket matrix coordinate real symmetric\n2 2 1\n1 1 1.0\n",
     "Processing file net.mtx...\nNot a valid matrix market file: 'net.mtx'\n",
     "Failed to load file net.mtx. Aborting.\n"},
    {"empty_file", "net.mtx", "", "Processing file net.mtx...\nNot a valid matrix market file: 'net.mtx'\n",
     "Failed to load file net.mtx. Aborting.\n"},
    {"not_symmetric", "net.mtx", "%%MatrixMarket matrix coordinate real general\n2 2 2\n1 2 0.5\n2 1 0.3\n",
     "Processing file net.mtx...\n", "Matrix in file net.mtx is not symmetric. Aborting.\n"},
    {"not_square", "net.mtx", "%%MatrixMarket matrix coordinate real general\n2 3 1\n1 1 1.0\n",
     "Processing file net.mtx...\n", "Matrix in file net.mtx is not symmetric. Aborting.\n"},
    {"no_rows", "net.mtx", "%%MatrixMarket matrix coordinate real symmetric\n0 0 0\n", "Processing file net.mtx...\n",
     "Matrix in file net.mtx is empty. Aborting.\n"},
};

class DriverFailure : public Driver, public testing::WithParamInterface<FailureCase> {};

// A null file name leaves the directory empty, which is how the missing-file case is set up.
TEST_P(DriverFailure, EndsTheRunWithStatusOne) {
    const FailureCase& c = GetParam();
    if (c.file != nullptr) {
        put(c.file, c.content);
    }
    RunResult r = run(small({"net.mtx"}));
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    // A failing input must leave no partial tree behind.
    EXPECT_FALSE(pathExists(path(std::string("net") + kSmallSuffix)));
}

INSTANTIATE_TEST_SUITE_P(Table, DriverFailure, testing::ValuesIn(kFailures),
                         [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

struct IdFileCase {
    const char* name;
    const char* ids;  // identifier file net.ids (null: none)
    int status;
    const char* outTail;  // how standard output ends at a failure, or the
                          // identifier line of a successful run
    const char* err;
    const char* header;  // first line of the tree after success
};

void PrintTo(const IdFileCase& c, std::ostream* os) {
    *os << c.name;
}

// An identifier of 100 characters.
#define LONG_ID                                                                          \
    "0123456789012345678901234567890123456789012345678901234567890123456789012345678901" \
    "234567890123456789"

// The expected headers show that "\r" is dropped and only the first word of a line is used ("gamma
// extra" becomes gamma). Counting stops one line past the expected three: six lines report 4!=3. A
// wrong count outranks a blank line. Without net.ids the objects are named x1..x3, and the six
// stored entries load as nonzeros=9 because each off-diagonal cell is mirrored.
const IdFileCase kIdFiles[] = {
    {"exact_count", "alpha\nbeta\r\ngamma extra\n", 0,
     "Reading object identifiers from net.ids...3 object identifiers.\n", "", "objects\talpha,beta,gamma\n"},
    {"last_line_without_newline", "p\nq\nr", 0, "Reading object identifiers from net.ids...3 object identifiers.\n", "",
     "objects\tp,q,r\n"},
    {"no_id_file", nullptr, 0, "Loaded 3X3 symmetric matrix nonzeros=9 range=[0.10,1.00]\n", "", "objects\tx1,x2,x3\n"},
    {"one_line_too_many", "a\nb\nc\nd\n", 1, "Reading object identifiers from net.ids...",
     "Invalid number of lines in id file net.ids (4!=3). Aborting.\n", nullptr},
    {"many_lines_too_many", "a\nb\nc\nd\ne\nf\n", 1, "Reading object identifiers from net.ids...",
     "Invalid number of lines in id file net.ids (4!=3). Aborting.\n", nullptr},
    {"fewer_lines", "a\nb\n", 1, "Reading object identifiers from net.ids...",
     "Invalid number of lines in id file net.ids (2!=3). Aborting.\n", nullptr},
    {"empty_id_file", "", 1, "Reading object identifiers from net.ids...",
     "Invalid number of lines in id file net.ids (0!=3). Aborting.\n", nullptr},
    {"blank_line", "a\n   \nc\n", 1, "Reading object identifiers from net.ids...",
     "Empty identifier on line 2 of id file net.ids. Aborting.\n", nullptr},
    {"blank_line_and_wrong_count", "a\n\nc\nd\n", 1, "Reading object identifiers from net.ids...",
     "Invalid number of lines in id file net.ids (4!=3). Aborting.\n", nullptr},
    // A line of 100 characters is one identifier: the others keep their names.
    {"long_identifier", LONG_ID "\nsecond\nthird\n", 0,
     "Reading object identifiers from net.ids...3 object identifiers.\n", "", "objects\t" LONG_ID ",second,third\n"},
    {"long_lines_one_short", LONG_ID "\n" LONG_ID "\n", 1, "Reading object identifiers from net.ids...",
     "Invalid number of lines in id file net.ids (2!=3). Aborting.\n", nullptr},
    {"comma_in_identifier", "a\nb,c\nd\n", 1, "Reading object identifiers from net.ids...",
     "Identifier on line 2 of id file net.ids holds a comma. Aborting.\n", nullptr},
};

class DriverIdFile : public Driver, public testing::WithParamInterface<IdFileCase> {};

// The matrix always has three rows, so every count in the table is compared against 3.
TEST_P(DriverIdFile, CountAndBlankRules) {
    const IdFileCase& c = GetParam();
    put("net.mtx", kSym3);
    if (c.ids != nullptr) {
        put("net.ids", c.ids);
    }
    RunResult r = run(small({"net.mtx"}));
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    std::string tree = path(std::string("net") + kSmallSuffix);
    // On success the identifier line may sit anywhere in stdout. The second check ties the
    // presence of "Reading object identifiers" to whether net.ids was written at all.
    if (c.status == 0) {
        EXPECT_TRUE(contains(r.out, c.outTail)) << r.out;
        EXPECT_EQ(c.ids == nullptr, !contains(r.out, "Reading object identifiers")) << r.out;
        ASSERT_TRUE(pathExists(tree));
        EXPECT_EQ(firstLine(readWholeFile(tree)), c.header);
    } else {
        const std::string tail = c.outTail;
        // Guards the subtraction below: if stdout were shorter than the tail, size() - tail.size()
        // would wrap around and substr would throw.
        ASSERT_GE(r.out.size(), tail.size());
        EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
        EXPECT_FALSE(pathExists(tree));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DriverIdFile, testing::ValuesIn(kIdFiles),
                         [](const testing::TestParamInfo<IdFileCase>& info) { return std::string(info.param.name); });

// The run on net.mtx ended at its identifier file net.ids, which it could
// not read, and wrote no tree.
void expectIdFileRefused(const RunResult& r, const std::string& tree) {
    // An ASSERT here returns only from this helper; the calling test goes on after it.
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Cannot read id file net.ids. Aborting.\n");
    const std::string tail = "Reading object identifiers from net.ids...";
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
    EXPECT_FALSE(pathExists(tree));
}

// A directory named net.ids opens, but reading it fails.
TEST_F(Driver, IdFileThatCannotBeReadIsReported) {
    put("net.mtx", kSym3);
    // Opening succeeds on a directory, so this reaches the read failure rather than the open
    // failure.
    makeDir("net.ids");
    expectIdFileRefused(run(small({"net.mtx"})), path(std::string("net") + kSmallSuffix));
}

// An identifier file that is there but may not be read is refused as well.
// File permissions do not bind the superuser: under root the tool runs as
// nobody, in a directory open to everyone.
TEST_F(Driver, UnreadableIdFileIsReported) {
    put("net.mtx", kSym3);
    put("net.ids", "a\nb\n");
    // Mode 0 takes every permission away. Only the superuser could still read the file, which the
    // branch below handles.
    chmod(path("net.ids").c_str(), 0);
    testsupport::ToolLimits limits;
    if (geteuid() == 0) {
        const struct passwd* nobody = getpwnam("nobody");
        if (nobody == nullptr || nobody->pw_uid == 0) {
            GTEST_SKIP() << "no unprivileged user to run the tool as";
        }
        limits.uid = nobody->pw_uid;
        limits.gid = nobody->pw_gid;
        // Running as nobody, the tool needs to enter the directory and write its tree there.
        ASSERT_EQ(chmod(work_.c_str(), 0777), 0);
        // The matrix stays readable for nobody, so the run fails at the identifier file and not at
        // loading.
        ASSERT_EQ(chmod(path("net.mtx").c_str(), 0644), 0);
        // A probe run that needs no input shows whether the executable can start at all as nobody.
        // If it cannot, the test is skipped instead of being blamed on the id file.
        RunResult probe = run({"--version"}, limits);
        if (!probe.exited || probe.status != 0) {
            GTEST_SKIP() << "the tool cannot run as nobody here (status " << probe.status << ")";
        }
    }
    expectIdFileRefused(run(small({"net.mtx"}), limits), path(std::string("net") + kSmallSuffix));
}

// The opening lines are fixed exactly. maxIterations=20 comes from --iters, and beta=0.50 is the
// default. A non-negative matrix gets no normalization line.
TEST_F(Driver, SuccessfulRunReportsEachStep) {
    put("net.mtx", kSym3);
    RunResult r = run(small({"net.mtx"}));
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("Processing file net.mtx...\n"
                          "Loaded 3X3 symmetric matrix nonzeros=9 range=[0.10,1.00]\n"
                          "Initializing base clustering algorithm (beta=0.50,maxIterations=20)...\n",
                          0),
              0u)
        << r.out;
    EXPECT_FALSE(contains(r.out, "Apply normalization")) << r.out;
    EXPECT_TRUE(contains(r.out, "Wrote soft hierarchy to file net.2.k2_2.tree\n")) << r.out;
    EXPECT_TRUE(pathExists(path("net.2.k2_2.tree")));
}

// Zero members and k of 1 are the lowest values the option checks accept, and they still produce a
// tree.
TEST_F(Driver, SmallestAcceptedOptionValuesRun) {
    put("net.mtx", kSym3);
    RunResult r = run({"--members=0", "--kmin=1", "--kmax=1", "net.mtx"});
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(pathExists(path("net.0.k1_1.tree")));
}

struct NormalizationCase {
    const char* name;
    double diagonal, a, b, c;
    const char* lines;  // the loaded line and what follows it
};

void PrintTo(const NormalizationCase& c, std::ostream* os) {
    *os << c.name;
}

const NormalizationCase kNormalization[] = {
    {"minimum_exactly_zero", 1.0, 0.0, 0.5, 0.25,
     "Loaded 3X3 symmetric matrix nonzeros=7 range=[0.00,1.00]\nInitializing"},
    {"zero_one_mapping", 0.8, -0.5, 0.2, 0.4,
     "Loaded 3X3 symmetric matrix nonzeros=9 range=[-0.50,0.80]\n"
     "Apply normalization to ensure matrix is non-negative...range=[0.25,0.90]\nInitializing"},
    {"min_max_mapping", 3.0, -2.0, 0.5, 1.0,
     "Loaded 3X3 symmetric matrix nonzeros=9 range=[-2.00,3.00]\n"
     "Apply normalization to ensure matrix is non-negative...range=[0.00,1.00]\nInitializing"},
    {"minimum_below_minus_one", 0.5, -2.0, 0.0, 0.25,
     "Loaded 3X3 symmetric matrix nonzeros=7 range=[-2.00,0.50]\n"
     "Apply normalization to ensure matrix is non-negative...range=[0.00,1.00]\nInitializing"},
};

class DriverNormalization : public Driver, public testing::WithParamInterface<NormalizationCase> {};

// Matching through "Initializing" requires the normalization line, if there is one, to come
// directly after the loaded line.
TEST_P(DriverNormalization, AnnouncedRange) {
    const NormalizationCase& c = GetParam();
    put("net.mtx", general3(c.diagonal, c.a, c.b, c.c));
    RunResult r = run(small({"net.mtx"}));
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(contains(r.out, std::string("Processing file net.mtx...\n") + c.lines)) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Table, DriverNormalization, testing::ValuesIn(kNormalization),
                         [](const testing::TestParamInfo<NormalizationCase>& info) {
                             return std::string(info.param.name);
                         });

// A fully stored matrix of one negative value has no range to rescale by:
// every value becomes 0.0, and the tree is finite and not negative.
TEST_F(Driver, MatrixOfOneNegativeValueGivesAFiniteTree) {
    // Both values are below -1, and all nine cells hold the same value, so the loaded minimum
    // equals the maximum.
    const double values[] = {-5.0, -1e200};
    for (double v : values) {
        // Labels any failure with the value being tried, since both values run through the same
        // assertions.
        SCOPED_TRACE(v);
        // Each pass overwrites net.mtx, and its run overwrites the same tree file.
        put("net.mtx", general3(v, v, v, v));
        RunResult r = run(small({"net.mtx"}));
        ASSERT_TRUE(r.exited) << "signal " << r.signal;
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(contains(r.out, "Apply normalization to ensure matrix is non-negative...range=[0.00,0.00]\n"))
            << r.out;
        std::string tree = readWholeFile(path(std::string("net") + kSmallSuffix));
        EXPECT_TRUE(contains(tree, "\nmerge\tX1\t")) << tree;
        EXPECT_EQ(treetest::treeNumberFault(tree), "") << tree;
    }
}

// The first tree already exists before the failure, so the run stops without undoing earlier
// output.
TEST_F(Driver, RunStopsAtTheFirstFailingInput) {
    put("first.mtx", kSym3);
    put("third.mtx", kSym3);
    RunResult r = run(small({"first.mtx", "second.mtx", "third.mtx"}));
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Failed to load file second.mtx. Aborting.\n");
    EXPECT_TRUE(pathExists(path(std::string("first") + kSmallSuffix)));
    EXPECT_TRUE(contains(r.out, "Processing file second.mtx...\nNo such matrix file: 'second.mtx'\n")) << r.out;
    EXPECT_FALSE(contains(r.out, "third.mtx")) << r.out;
    EXPECT_FALSE(pathExists(path(std::string("third") + kSmallSuffix)));
}

// The files are written in the reverse of the command-line order, so a run ordered by name or by
// creation would fail this test.
TEST_F(Driver, InputsRunInCommandLineOrder) {
    put("b.mtx", kSym3);
    put("a.mtx", kSym3);
    RunResult r = run(small({"b.mtx", "a.mtx"}));
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    size_t b = r.out.find("Processing file b.mtx...");
    size_t a = r.out.find("Processing file a.mtx...");
    ASSERT_NE(b, std::string::npos);
    ASSERT_NE(a, std::string::npos);
    EXPECT_LT(b, a);
    EXPECT_TRUE(pathExists(path(std::string("a") + kSmallSuffix)));
    EXPECT_TRUE(pathExists(path(std::string("b") + kSmallSuffix)));
}

struct NamingCase {
    const char* name;
    const char* dir;     // directory to create first (null: none)
    const char* input;   // matrix path as given
    const char* idFile;  // identifier file written (null: none)
    const char* output;  // tree file expected in the working directory
};

void PrintTo(const NamingCase& c, std::ostream* os) {
    *os << c.name;
}

// An input whose tree name comes within a few bytes of the longest file name.
const std::string kLongName(240, 'a');
// 240 characters plus ".mtx" makes a 244-byte input name. The tree name is 240 + 12 = 252 bytes,
// just under the usual 255-byte limit on a name.
const std::string kLongInput = kLongName + ".mtx";
const std::string kLongIdFile = kLongName + ".ids";
const std::string kLongOutput = kLongName + kSmallSuffix;

// The tree lands in the working directory with the directory part and a trailing ".mtx" removed.
// The id file sits next to the input, with ".mtx" replaced by ".ids" or ".ids" appended. A dot in
// a directory name or at the start of the name is not taken as an extension. kLongInput and its
// siblings are defined earlier in this file, so they are built before c_str() is taken here.
const NamingCase kNaming[] = {
    {"input_in_subdirectory", "data", "data/net.mtx", "data/net.ids", "net.2.k2_2.tree"},
    {"dot_only_in_directory", "data.old", "data.old/net", "data.old/net.ids", "net.2.k2_2.tree"},
    {"dots_in_directory_and_name", "sub.d", "sub.d/net.mtx", "sub.d/net.ids", "net.2.k2_2.tree"},
    {"dot_slash", nullptr, "./net", "./net.ids", "net.2.k2_2.tree"},
    {"hidden_name", nullptr, ".net.mtx", ".net.ids", ".net.2.k2_2.tree"},
    {"no_extension", nullptr, "net", "net.ids", "net.2.k2_2.tree"},
    {"name_near_the_limit", nullptr, kLongInput.c_str(), kLongIdFile.c_str(), kLongOutput.c_str()},
};

class DriverNaming : public Driver, public testing::WithParamInterface<NamingCase> {};

// The same three identifiers are used every time, so the header proves the tree came from the id
// file found next to the input.
TEST_P(DriverNaming, IdFileAndOutputName) {
    const NamingCase& c = GetParam();
    if (c.dir != nullptr) {
        makeDir(c.dir);
    }
    put(c.input, kSym3);
    put(c.idFile, "u\nv\nw\n");
    RunResult r = run(small({c.input}));
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, std::string("Processing file ") + c.input + "...\n")) << r.out;
    EXPECT_TRUE(
        contains(r.out, std::string("Reading object identifiers from ") + c.idFile + "...3 object identifiers.\n"))
        << r.out;
    ASSERT_TRUE(pathExists(path(c.output))) << c.output;
    EXPECT_EQ(firstLine(readWholeFile(path(c.output))), "objects\tu,v,w\n");
}

INSTANTIATE_TEST_SUITE_P(Table, DriverNaming, testing::ValuesIn(kNaming),
                         [](const testing::TestParamInfo<NamingCase>& info) { return std::string(info.param.name); });

// Both inputs map to net.2.k2_2.tree in the working directory, and the second run overwrites the
// first. The header r,s,t shows it was the second input's tree that remained, and nothing is
// written beside the first input.
TEST_F(Driver, SameBaseNameInTwoDirectoriesSharesTheOutput) {
    makeDir("one");
    makeDir("two");
    put("one/net.mtx", kSym3);
    put("two/net.mtx", kSym3);
    put("two/net.ids", "r\ns\nt\n");
    RunResult r = run(small({"one/net.mtx", "two/net.mtx"}));
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(firstLine(readWholeFile(path("net.2.k2_2.tree"))), "objects\tr,s,t\n");
    EXPECT_FALSE(pathExists(path("one/net.2.k2_2.tree")));
}

TEST_F(Driver, OutOfMemoryIsReportedNotCrashed) {
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer reserves far more address space than the limit
    // below and reports a failed allocation itself instead of throwing.
    GTEST_SKIP() << "not meaningful under the address sanitizer";
#endif
    // Two members of 200 million basis vectors each cannot be held within the
    // address-space limit of the child.
    put("net.mtx", kSym3);
    testsupport::ToolLimits limits;
    // This caps the child at 1 GiB (1073741824 bytes) of address space.
    limits.addressSpace = rlim_t(1) << 30;
    // A k far above the three rows is accepted by the option checks, so the allocation for the
    // ensemble is what fails. The exit check above then shows that the tool ended with status 1
    // and was not killed by a signal.
    RunResult r =
        run({"--members", "2", "--kmin", "200000000", "--kmax", "200000000", "--iters", "1", "net.mtx"}, limits);
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Out of memory while processing net.mtx. Aborting.\n");
    EXPECT_TRUE(contains(r.out, "Processing file net.mtx...\n")) << r.out;
}

}  // namespace
