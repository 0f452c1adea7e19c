// The command-line parser: value conversions, given flags and copies, input
// lists, repeated options, help/version/error exits, release and option file.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "app/tobrinargs.h"
#include "tests/support/args.h"
#include "tests/app/help_text.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"

using testsupport::runInChild;
using testsupport::RunResult;

namespace {

using testsupport::Args;

// A record filled by cmdline_parser in this process (for argument lists that
// parse successfully) and released at the end of the test.
struct Parsed {
    // Filled by cmdline_parser in the constructor; the destructor hands it to cmdline_parser_free,
    // so every copy the parse made is released when the test ends.
    tobrin_args_info info;
    // The Args object ends with this constructor, so anything the record still points at
    // afterwards must be the parser's own copy. Only argument lists that parse without ending the
    // process belong here; the others go through parseInChild.
    explicit Parsed(std::vector<std::string> args) {
        Args a(std::move(args));
        result = cmdline_parser(a.argc(), a.argv(), &info);
    }
    ~Parsed() { cmdline_parser_free(&info); }
    // Stays -1 unless cmdline_parser returns, so a test that asserts 0 also catches a constructor
    // that never got a result.
    int result = -1;
    // Copies the inputs_num strings of the record into a vector, so a whole list compares in one
    // EXPECT_EQ; with no inputs it is empty and info.inputs is never read.
    std::vector<std::string> inputs() const {
        std::vector<std::string> list;
        for (unsigned int i = 0; i < info.inputs_num; i++) {
            list.push_back(info.inputs[i]);
        }
        return list;
    }
};

// Parses in a forked child, for argument lists that end the process.
RunResult parseInChild(std::vector<std::string> args) {
    // The lambda runs in the forked child, where the parse may end the process itself on help,
    // version or a fault; the status and the two output streams the tables check come from that
    // child. The record is released only when the parse returns.
    return runInChild([&args]() {
        Args a(args);
        tobrin_args_info info;
        cmdline_parser(a.argc(), a.argv(), &info);
        cmdline_parser_free(&info);
        return 0;
    });
}

// Selects the option a conversion case checks; fieldValue, fieldOrig and fieldGiven map it to the
// _arg, _orig and _given members of the record.
enum Field { MEMBERS, KMIN, KMAX, ITERS, BETA, MAXLEAVES };

// One accepted argument list: the option it sets, the value that option's field must hold and the
// text the record must keep exactly as given.
struct ConversionCase {
    const char* name;
    std::vector<std::string> args;
    Field field;
    double expected;   // value of the field after the parse
    const char* orig;  // copy held by the record
};

// Found by Google Test through argument lookup, so a failing case is shown by its name rather than
// as the bytes of the struct.
void PrintTo(const ConversionCase& c, std::ostream* os) {
    *os << c.name;
}

// Returns every field as a double, so integer and floating fields share one EXPECT_DOUBLE_EQ;
// every int converts to double exactly.
double fieldValue(const tobrin_args_info& info, Field field) {
    switch (field) {
        case MEMBERS:
            return info.members_arg;
        case KMIN:
            return info.kmin_arg;
        case KMAX:
            return info.kmax_arg;
        case ITERS:
            return info.iters_arg;
        case BETA:
            return info.beta_arg;
        case MAXLEAVES:
            return info.maxleaves_arg;
    }
    // Reached only for a value outside the enum; NAN equals nothing, so such a case fails instead
    // of passing by chance.
    return NAN;
}

// Null for a value outside the enum, which the ASSERT_NE in the test then reports.
const char* fieldOrig(const tobrin_args_info& info, Field field) {
    switch (field) {
        case MEMBERS:
            return info.members_orig;
        case KMIN:
            return info.kmin_orig;
        case KMAX:
            return info.kmax_orig;
        case ITERS:
            return info.iters_orig;
        case BETA:
            return info.beta_orig;
        case MAXLEAVES:
            return info.maxleaves_orig;
    }
    return nullptr;
}

// Times the option was given; each accepted case names its option once, so the test expects
// exactly 1.
unsigned int fieldGiven(const tobrin_args_info& info, Field field) {
    switch (field) {
        case MEMBERS:
            return info.members_given;
        case KMIN:
            return info.kmin_given;
        case KMAX:
            return info.kmax_given;
        case ITERS:
            return info.iters_given;
        case BETA:
            return info.beta_given;
        case MAXLEAVES:
            return info.maxleaves_given;
    }
    return 0;
}

// Integers are read with their prefix: 0x1f is 1*16+15 = 31 and the leading 0 of 017 makes it
// octal, 1*8+7 = 15. An empty value reads as 0 and a leading blank is passed over, while a
// trailing blank is refused (kRejected). For the low-32-bit rows, 4294967396 is 2^32+100, which
// keeps 100, and 4294967295 is 2^32-1, whose low 32 bits read as -1 in an int.
const ConversionCase kAccepted[] = {
    {"hexadecimal", {"--members=0x1f"}, MEMBERS, 31, "0x1f"},
    {"octal", {"--kmin=017"}, KMIN, 15, "017"},
    {"decimal_next_argument", {"--kmax", "12"}, KMAX, 12, "12"},
    {"short_attached", {"-m5"}, MEMBERS, 5, "5"},
    {"short_next_argument", {"-m", "8"}, MEMBERS, 8, "8"},
    {"abbreviated_long_name", {"--memb=9"}, MEMBERS, 9, "9"},
    {"abbreviated_long_only", {"--maxl=3"}, MAXLEAVES, 3, "3"},
    // The shortest prefixes that fit one long name alone.
    {"prefix_kma", {"--kma", "12"}, KMAX, 12, "12"},
    {"prefix_kmi", {"--kmi=6"}, KMIN, 6, "6"},
    {"prefix_mem", {"--mem", "4"}, MEMBERS, 4, "4"},
    {"prefix_ma", {"--ma=7"}, MAXLEAVES, 7, "7"},
    {"prefix_it", {"--it", "20"}, ITERS, 20, "20"},
    {"prefix_b", {"--b=0.25"}, BETA, 0.25, "0.25"},
    {"empty_long_value", {"--iters="}, ITERS, 0, ""},
    {"empty_short_value", {"-m", ""}, MEMBERS, 0, ""},
    {"empty_double_value", {"--beta="}, BETA, 0.0, ""},
    {"leading_blank", {"-m", " 7"}, MEMBERS, 7, " 7"},
    {"negative_value_after_short", {"-m", "-3"}, MEMBERS, -3, "-3"},
    {"negative_value_after_long", {"--kmin", "-2"}, KMIN, -2, "-2"},
    {"plus_sign", {"--maxleaves=+4"}, MAXLEAVES, 4, "+4"},
    // Beyond int the field keeps the low 32 bits; checkOptionValues refuses
    // such a value from its text.
    {"low_32_bits", {"--maxleaves=4294967396"}, MAXLEAVES, 100, "4294967396"},
    {"low_32_bits_negative", {"--iters=4294967295"}, ITERS, -1, "4294967295"},
    {"beyond_64_bits", {"--iters=99999999999999999999"}, ITERS, -1, "99999999999999999999"},
    {"double_exponent", {"--beta=1e-3"}, BETA, 0.001, "1e-3"},
    {"double_hexadecimal", {"--beta=0x1p-2"}, BETA, 0.25, "0x1p-2"},
    {"double_integer_text", {"--beta", "2"}, BETA, 2.0, "2"},
};

class CmdlineConversion : public testing::TestWithParam<ConversionCase> {};

// Besides the value, its copy and its flag, checks that help, version and the input list stay
// untouched, so one option sets nothing else.
TEST_P(CmdlineConversion, StoresValueCopyAndGivenFlag) {
    const ConversionCase& c = GetParam();
    Parsed parsed(c.args);
    ASSERT_EQ(parsed.result, 0);
    EXPECT_DOUBLE_EQ(fieldValue(parsed.info, c.field), c.expected);
    ASSERT_NE(fieldOrig(parsed.info, c.field), nullptr);
    EXPECT_STREQ(fieldOrig(parsed.info, c.field), c.orig);
    EXPECT_EQ(fieldGiven(parsed.info, c.field), 1u);
    EXPECT_EQ(parsed.info.help_given, 0u);
    EXPECT_EQ(parsed.info.version_given, 0u);
    EXPECT_EQ(parsed.info.inputs_num, 0u);
    EXPECT_EQ(parsed.info.inputs, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, CmdlineConversion, testing::ValuesIn(kAccepted),
                         [](const testing::TestParamInfo<ConversionCase>& info) {
                             return std::string(info.param.name);
                         });

// A parse of no arguments must leave every field at its initial value; the same values are
// expected after cmdline_parser_init.
TEST(CmdlineDefaults, InitialValuesWhenNothingIsGiven) {
    Parsed parsed({});
    ASSERT_EQ(parsed.result, 0);
    const tobrin_args_info& a = parsed.info;
    EXPECT_EQ(a.members_arg, 100);
    EXPECT_EQ(a.kmin_arg, 5);
    EXPECT_EQ(a.kmax_arg, 10);
    EXPECT_EQ(a.iters_arg, 150);
    EXPECT_EQ(a.beta_arg, 0.5);
    EXPECT_EQ(a.maxleaves_arg, 100);
    // No option given, so the record holds no copied text: every _orig is null.
    const char* copies[] = {a.members_orig, a.kmin_orig, a.kmax_orig, a.iters_orig, a.beta_orig, a.maxleaves_orig};
    for (const char* copy : copies) {
        EXPECT_EQ(copy, nullptr);
    }
    unsigned int flags[] = {a.help_given, a.version_given, a.members_given, a.kmin_given,
                            a.kmax_given, a.iters_given,   a.beta_given,    a.maxleaves_given};
    for (unsigned int flag : flags) {
        EXPECT_EQ(flag, 0u);
    }
    EXPECT_EQ(a.inputs, nullptr);
    EXPECT_EQ(a.inputs_num, 0u);
    // Each help field points at its own help line.
    const char* helps[] = {a.help_help, a.version_help, a.members_help, a.kmin_help,
                           a.kmax_help, a.iters_help,   a.beta_help,    a.maxleaves_help};
    // Compared by pointer, not by text: each help field must point into tobrin_args_info_help, in
    // the order of the helps array above.
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(helps[i], tobrin_args_info_help[i]) << "help field " << i;
    }
    // The help table ends with a null after its eight lines.
    EXPECT_EQ(tobrin_args_info_help[8], nullptr);
}

struct RejectedCase {
    const char* name;
    std::vector<std::string> args;
    const char* err;  // whole standard error
};

void PrintTo(const RejectedCase& c, std::ostream* os) {
    *os << c.name;
}

// Each list must end the process with status 1 and exactly the line given. An option repeated is
// refused even when both values are the same, as in iters_twice and members_twice_equal; 08 is
// refused because its leading 0 makes it octal.
const RejectedCase kRejected[] = {
    {"octal_with_eight", {"--kmax=08"}, "tobrin: invalid numeric value: 08\n"},
    {"trailing_letters", {"-m", "12abc"}, "tobrin: invalid numeric value: 12abc\n"},
    {"trailing_blank", {"-m", "7 "}, "tobrin: invalid numeric value: 7 \n"},
    {"fraction_for_integer", {"--iters=1.5"}, "tobrin: invalid numeric value: 1.5\n"},
    {"double_trailing_letter", {"--beta=0.5x"}, "tobrin: invalid numeric value: 0.5x\n"},
    {"maxleaves_word", {"--maxleaves", "many"}, "tobrin: invalid numeric value: many\n"},
    {"members_twice_equal", {"-m", "5", "--members=5"}, "tobrin: `--members' (`-m') option given more than once\n"},
    {"members_twice_short", {"-m1", "-m2"}, "tobrin: `--members' (`-m') option given more than once\n"},
    {"kmin_twice", {"--kmin=3", "--kmin=4"}, "tobrin: `--kmin' option given more than once\n"},
    {"kmax_twice", {"--kmax=3", "--kmax", "4"}, "tobrin: `--kmax' option given more than once\n"},
    {"iters_twice", {"--iters=3", "--iters=3"}, "tobrin: `--iters' option given more than once\n"},
    {"beta_twice", {"--beta=1", "--beta=2"}, "tobrin: `--beta' option given more than once\n"},
    {"maxleaves_twice", {"--maxleaves=1", "--maxleaves=2"}, "tobrin: `--maxleaves' option given more than once\n"},
    // The first failure ends the scan: the later bad value is not looked at.
    {"first_failure_only", {"--kmin=x", "--kmax=y"}, "tobrin: invalid numeric value: x\n"},
    // A long option after one dash is no long option: its letters are short
    // options, and the first, k, is none (the C library's message).
    {"long_option_after_one_dash", {"-kmin=3"}, "tobrin: invalid option -- 'k'\n"},
};

class CmdlineRejected : public testing::TestWithParam<RejectedCase> {};

// Faults end the process with status 1, one line on standard error and nothing on standard output.
TEST_P(CmdlineRejected, EndsWithStatusOneAndOneLine) {
    const RejectedCase& c = GetParam();
    RunResult r = parseInChild(c.args);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(Table, CmdlineRejected, testing::ValuesIn(kRejected),
                         [](const testing::TestParamInfo<RejectedCase>& info) { return std::string(info.param.name); });

struct ExitCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* out;      // whole standard output
    bool scannerMessage;  // the scanner's own line on standard error
};

void PrintTo(const ExitCase& c, std::ostream* os) {
    *os << c.name;
}

// Help and version end the scan at once: the first of them given wins (-hV prints help, -V -h the
// version), and faults after it are never seen. A fault before it ends the process first, as
// unknown_short_before_help shows with status 1.
const ExitCase kExits[] = {
    {"help_long", {"--help"}, 0, kHelpText, false},
    {"help_short", {"-h"}, 0, kHelpText, false},
    {"help_before_fault", {"-h", "--no-such-option", "-m", "x"}, 0, kHelpText, false},
    {"help_after_values", {"-m", "3", "a.mtx", "-h"}, 0, kHelpText, false},
    {"help_and_version_grouped", {"-hV"}, 0, kHelpText, false},
    {"version_long", {"--version"}, 0, "tobrin " TOBRIN_VERSION "\n", false},
    {"version_before_help", {"-V", "-h"}, 0, "tobrin " TOBRIN_VERSION "\n", false},
    {"abbreviated_version", {"--vers"}, 0, "tobrin " TOBRIN_VERSION "\n", false},
    {"unknown_short_before_help", {"-x", "-h"}, 1, "", true},
    {"unknown_long", {"--nope"}, 1, "", true},
    {"missing_value_at_end", {"--kmin"}, 1, "", true},
    {"missing_short_value_at_end", {"a.mtx", "-m"}, 1, "", true},
    {"value_for_help", {"--help=1"}, 1, "", true},
    {"ambiguous_prefix", {"--m=3"}, 1, "", true},
    // Prefixes of two long-only names, which neither name may take.
    {"ambiguous_k", {"--k", "7", "a.mtx"}, 1, "", true},
    {"ambiguous_km", {"--km=2"}, 1, "", true},
    {"ambiguous_km_after_input", {"a.mtx", "--km", "2"}, 1, "", true},
};

class CmdlineExit : public testing::TestWithParam<ExitCase> {};

TEST_P(CmdlineExit, EndsTheProcess) {
    const ExitCase& c = GetParam();
    RunResult r = parseInChild(c.args);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    if (c.scannerMessage) {
        // rfind with start 0 only matches at the very beginning, so this checks the line starts
        // with the program name.
        EXPECT_EQ(r.err.rfind("tobrin: ", 0), 0u) << r.err;
        // Only the ambiguous cases need the word in the scanner's message; the other scanner
        // messages are checked just for prefix and shape.
        if (std::string(c.name).rfind("ambiguous", 0) == 0) {
            EXPECT_NE(r.err.find("ambiguous"), std::string::npos) << r.err;
        }
        // The first newline must be the last character, so the message is a single line ending in
        // a newline.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    } else {
        EXPECT_EQ(r.err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CmdlineExit, testing::ValuesIn(kExits),
                         [](const testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

struct InputsCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> inputs;
    int members;
};

void PrintTo(const InputsCase& c, std::ostream* os) {
    *os << c.name;
}

// After -- every argument is an input, even -m or --help; a lone - is an input; and the 4 after -m
// 4 is a value while the second 4 is an input. Members stays at its initial 100 where no -m comes
// before --.
const InputsCase kInputs[] = {
    {"mixed_with_options", {"a.mtx", "-m", "7", "b.mtx"}, {"a.mtx", "b.mtx"}, 7},
    {"options_last", {"a.mtx", "b.mtx", "c.mtx", "--members=2"}, {"a.mtx", "b.mtx", "c.mtx"}, 2},
    {"after_double_dash", {"-m", "3", "--", "-m", "c"}, {"-m", "c"}, 3},
    {"double_dash_first", {"--", "--help", "x"}, {"--help", "x"}, 100},
    {"lone_dash", {"-", "-m", "1"}, {"-"}, 1},
    {"value_that_looks_like_a_file", {"-m", "4", "4"}, {"4"}, 4},
};

class CmdlineInputs : public testing::TestWithParam<InputsCase> {};

// Inputs keep their order whatever options stand between them, and the option value still reaches
// the record.
TEST_P(CmdlineInputs, KeepArgumentOrder) {
    const InputsCase& c = GetParam();
    Parsed parsed(c.args);
    ASSERT_EQ(parsed.result, 0);
    EXPECT_EQ(parsed.inputs(), c.inputs);
    EXPECT_EQ(parsed.info.members_arg, c.members);
}

INSTANTIATE_TEST_SUITE_P(Table, CmdlineInputs, testing::ValuesIn(kInputs),
                         [](const testing::TestParamInfo<InputsCase>& info) { return std::string(info.param.name); });

TEST(CmdlineInputList, IsACopyOfTheArguments) {
    Args a({"net.mtx"});
    tobrin_args_info info;
    ASSERT_EQ(cmdline_parser(a.argc(), a.argv(), &info), 0);
    ASSERT_EQ(info.inputs_num, 1u);
    // The record must not point at the argument array itself: writing into that array next must
    // leave the input as parsed.
    EXPECT_NE(info.inputs[0], a.argv()[1]);
    a.argv()[1][0] = 'X';
    EXPECT_STREQ(info.inputs[0], "net.mtx");
    cmdline_parser_free(&info);
}

// Both records live at once; the second parse must show nothing of the first, so members is back
// at 100 and not given.
TEST(CmdlineReparse, SecondParseInTheSameProcessStartsAfresh) {
    Parsed first({"-m", "3", "one.mtx"});
    ASSERT_EQ(first.result, 0);
    Parsed second({"--kmin=2", "two.mtx", "three.mtx"});
    ASSERT_EQ(second.result, 0);
    EXPECT_EQ(second.info.members_arg, 100);
    EXPECT_EQ(second.info.members_given, 0u);
    EXPECT_EQ(second.info.kmin_arg, 2);
    EXPECT_EQ(second.inputs(), (std::vector<std::string>{"two.mtx", "three.mtx"}));
}

// cmdline_parser2 with the initialise flag off: the record keeps what an
// earlier parse gave it unless the override flag is on.
struct OverrideCase {
    const char* name;
    int override;
    std::vector<std::string> secondArgs;
    int members;
    const char* membersOrig;
    int kmin;
    std::vector<std::string> inputs;
};

void PrintTo(const OverrideCase& c, std::ostream* os) {
    *os << c.name;
}

// The first parse always gives -m 5 and a.mtx, and the test sets kmin to 4 by hand. Without
// override a second -m is passed over, members keeps 5 and "5", and no error comes from the
// repeat; with override it becomes 7. An option not given before, like --kmin=6, is taken either
// way. A second list with no inputs keeps the earlier a.mtx; one with inputs replaces it.
const OverrideCase kOverride[] = {
    {"kept_without_override", 0, {"-m", "7", "b.mtx"}, 5, "5", 4, {"b.mtx"}},
    {"replaced_with_override", 1, {"-m", "7", "b.mtx"}, 7, "7", 4, {"b.mtx"}},
    {"new_option_added", 0, {"--kmin=6"}, 5, "5", 6, {"a.mtx"}},
    {"no_inputs_keep_earlier_list", 1, {"-m", "9"}, 9, "9", 4, {"a.mtx"}},
};

class CmdlineParser2 : public testing::TestWithParam<OverrideCase> {};

TEST_P(CmdlineParser2, UninitialisedRecord) {
    const OverrideCase& c = GetParam();
    tobrin_args_info info;
    Args first({"-m", "5", "a.mtx"});
    ASSERT_EQ(cmdline_parser(first.argc(), first.argv(), &info), 0);
    // With initialising off, the second parse must leave this value unless it gives --kmin itself.
    info.kmin_arg = 4;  // a value the second parse must not reset

    Args second(c.secondArgs);
    ASSERT_EQ(cmdline_parser2(second.argc(), second.argv(), &info, c.override, 0, 1), 0);
    EXPECT_EQ(info.members_arg, c.members);
    EXPECT_STREQ(info.members_orig, c.membersOrig);
    // Every case gave -m in one of the two parses, so the flag is 1 whether or not the second
    // value was taken.
    EXPECT_EQ(info.members_given, 1u);
    EXPECT_EQ(info.kmin_arg, c.kmin);
    std::vector<std::string> inputs;
    for (unsigned int i = 0; i < info.inputs_num; i++) {
        inputs.push_back(info.inputs[i]);
    }
    EXPECT_EQ(inputs, c.inputs);
    cmdline_parser_free(&info);
}

INSTANTIATE_TEST_SUITE_P(Table, CmdlineParser2, testing::ValuesIn(kOverride),
                         [](const testing::TestParamInfo<OverrideCase>& info) { return std::string(info.param.name); });

TEST(CmdlineParser2Exit, FailureEndsTheProcessToo) {
    RunResult r = runInChild([]() {
        Args a({"--kmin=z"});
        tobrin_args_info info;
        // With initialising off, cmdline_parser2 works on the record as it finds it, so
        // cmdline_parser_init sets it up first.
        cmdline_parser_init(&info);
        cmdline_parser2(a.argc(), a.argv(), &info, 0, 0, 0);
        return 0;
    });
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tobrin: invalid numeric value: z\n");
}

// After release every copy is null and every given flag 0, while the converted values stay (0x10
// read as 16); the input list is freed and emptied, so a second release finds only nulls.
TEST(CmdlineFree, ReleasesCopiesAndFlagsAndMayRunTwice) {
    Args a({"-m", "0x10", "--kmin=2", "--kmax=3", "--iters=4", "--beta=0.25", "--maxleaves=6", "x.mtx", "y.mtx"});
    tobrin_args_info info;
    ASSERT_EQ(cmdline_parser(a.argc(), a.argv(), &info), 0);
    cmdline_parser_free(&info);

    const char* copies[] = {info.members_orig, info.kmin_orig, info.kmax_orig,
                            info.iters_orig,   info.beta_orig, info.maxleaves_orig};
    for (const char* copy : copies) {
        EXPECT_EQ(copy, nullptr);
    }
    unsigned int flags[] = {info.members_given, info.kmin_given, info.kmax_given,
                            info.iters_given,   info.beta_given, info.maxleaves_given};
    for (unsigned int flag : flags) {
        EXPECT_EQ(flag, 0u);
    }
    // The values stay; the released input list is not left behind.
    EXPECT_EQ(info.members_arg, 16);
    EXPECT_EQ(info.beta_arg, 0.25);
    EXPECT_EQ(info.inputs, nullptr);
    EXPECT_EQ(info.inputs_num, 0u);
    // A second release finds nothing left to free.
    cmdline_parser_free(&info);
}

TEST(CmdlineInit, SetsInitialValuesOverAnything) {
    tobrin_args_info info;
    // Filling every byte with 0x5a means no field holds its initial value by chance:
    // cmdline_parser_init must set each one itself.
    memset(&info, 0x5a, sizeof(info));
    cmdline_parser_init(&info);
    EXPECT_EQ(info.members_arg, 100);
    EXPECT_EQ(info.kmin_arg, 5);
    EXPECT_EQ(info.kmax_arg, 10);
    EXPECT_EQ(info.iters_arg, 150);
    EXPECT_EQ(info.beta_arg, 0.5);
    EXPECT_EQ(info.maxleaves_arg, 100);
    EXPECT_EQ(info.members_orig, nullptr);
    EXPECT_EQ(info.maxleaves_given, 0u);
    EXPECT_EQ(info.inputs, nullptr);
    EXPECT_EQ(info.inputs_num, 0u);
    EXPECT_EQ(info.beta_help, tobrin_args_info_help[6]);
    // The record as initialised, with nothing given, passes the check for required options.
    EXPECT_EQ(cmdline_parser_required(&info, "tobrin"), 0);
}

TEST(CmdlinePrint, HelpAndVersionText) {
    testing::internal::CaptureStdout();
    cmdline_parser_print_help();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), kHelpText);
    testing::internal::CaptureStdout();
    cmdline_parser_print_version();
    // TOBRIN_VERSION is a string literal joined to "tobrin " at compile time, as in the exit
    // table.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tobrin " TOBRIN_VERSION "\n");
}

struct SaveCase {
    const char* name;
    std::vector<std::string> args;
    bool help;  // help_given set by hand: the parser never sets it
    bool version;
    const char* content;
};

void PrintTo(const SaveCase& c, std::ostream* os) {
    *os << c.name;
}

// Only given options are saved, never inputs: nothing_given writes an empty file. Options come in
// the record's order, members to maxleaves, whatever their order on the command line, each with
// the text as typed (" 3", "017", "0x10") in double quotes and not the converted value. Help and
// version are written as bare names before them, and an empty value is kept as "".
const SaveCase kSave[] = {
    {"nothing_given", {"a.mtx"}, false, false, ""},
    {"all_in_table_order",
     {"--maxleaves=7", "--beta=1e-3", "--iters=0x10", "--kmax=9", "--kmin=017", "-m", " 3"},
     false,
     false,
     "members=\" 3\"\nkmin=\"017\"\nkmax=\"9\"\niters=\"0x10\"\nbeta=\"1e-3\"\nmaxleaves=\"7\"\n"},
    {"flags_without_values", {"--kmin="}, true, true, "help\nversion\nkmin=\"\"\n"},
    {"quotes_unescaped", {"--beta", "2"}, false, true, "version\nbeta=\"2\"\n"},
};

class CmdlineFileSave : public testing::TestWithParam<SaveCase> {};

TEST_P(CmdlineFileSave, WritesGivenOptions) {
    const SaveCase& c = GetParam();
    testsupport::TempDir dir;
    ASSERT_TRUE(dir.ok());
    Parsed parsed(c.args);
    ASSERT_EQ(parsed.result, 0);
    parsed.info.help_given = c.help ? 1 : 0;
    parsed.info.version_given = c.version ? 1 : 0;
    std::string path = dir.file("options.txt");
    // The old content must not survive: the save has to replace the file, not add to it.
    testsupport::writeFile(path, "old content that must go\n");
    EXPECT_EQ(cmdline_parser_file_save(path.c_str(), &parsed.info), 0);
    EXPECT_EQ(testsupport::readWholeFile(path), c.content);
}

INSTANTIATE_TEST_SUITE_P(Table, CmdlineFileSave, testing::ValuesIn(kSave),
                         [](const testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

// A path whose directory does not exist makes the open fail: result 1 and a single line naming the
// path.
TEST(CmdlineFileSaveErrors, UnopenableFileIsReported) {
    Parsed parsed({"-m", "2"});
    ASSERT_EQ(parsed.result, 0);
    testing::internal::CaptureStderr();
    int result = cmdline_parser_file_save("/nonexistent-dir/options.txt", &parsed.info);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(err, "tobrin: cannot open file for writing: /nonexistent-dir/options.txt\n");
}

TEST(CmdlineFileSaveErrors, WriteFailureIsNotReportedAsSuccess) {
    // Opening /dev/full succeeds but every write to it fails with no space left, so only the write
    // error can be reported.
    if (!testsupport::pathExists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    Parsed parsed({"-m", "2"});
    ASSERT_EQ(parsed.result, 0);
    testing::internal::CaptureStderr();
    int result = cmdline_parser_file_save("/dev/full", &parsed.info);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(err, "tobrin: cannot write file: /dev/full\n");
}

}  // namespace
