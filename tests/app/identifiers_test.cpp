// Reading the identifier file line by line, its count, blank-line, comma and
// read-error rules, their messages, and the default identifiers.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "app/identifiers.h"
#include "tests/support/files.h"

namespace {

// A stream holding exactly the given bytes, positioned at the start.
FILE* streamOf(const std::string& content) {
    // tmpfile gives an anonymous stream opened for update. It is rewound after the write so that
    // readIdentifiers starts at the first byte. A null return is passed on, and readFrom then
    // gives an outcome left at its defaults.
    FILE* f = tmpfile();
    if (f != nullptr) {
        fwrite(content.data(), 1, content.size(), f);
        rewind(f);
    }
    return f;
}

// The -1 defaults mark fields that readIdentifiers never wrote. The same defaults come back whole
// when no stream could be made.
struct ReadOutcome {
    int result = -1;
    int count = -1;
    int badLine = -1;
    bool idsNull = false;
    std::vector<std::string> ids;
};

ReadOutcome readFrom(const std::string& content, int n) {
    ReadOutcome outcome;
    FILE* f = streamOf(content);
    if (f == nullptr) {
        return outcome;
    }
    // The pointer value 1 is not null, so idsNull turns true only when readIdentifiers itself
    // stores a null here.
    char** ids = reinterpret_cast<char**>(1);  // must be overwritten
    outcome.result = readIdentifiers(f, n, &ids, &outcome.count, &outcome.badLine);
    fclose(f);
    outcome.idsNull = ids == nullptr;
    // On success the n identifiers are copied into strings before freeIdentifiers releases them.
    // Any other result leaves ids empty.
    if (outcome.result == IDS_OK && ids != nullptr) {
        for (int i = 0; i < n; i++) {
            outcome.ids.push_back(ids[i]);
        }
        freeIdentifiers(ids, n);
    }
    return outcome;
}

// These lengths lie around 79 and far beyond it. k100 changes letter after its 79th character, so
// an identifier cut at that point would show the wrong letters or the wrong count.
const std::string k79(79, 'a');
const std::string k78(78, 'b');
const std::string k100 = std::string(79, 'c') + std::string(21, 'd');
const std::string kHuge(100000, 'h');

struct GoodCase {
    const char* name;
    std::string content;
    int n;
    std::vector<std::string> ids;
};

void PrintTo(const GoodCase& c, std::ostream* os) {
    *os << c.name;
}

// Each line yields its first white-space-separated word, ended early by a NUL. A comma only
// matters inside that word: "a x,y" gives "a".
const GoodCase kGood[] = {
    {"one_per_line", "alpha\nbeta\ngamma\n", 3, {"alpha", "beta", "gamma"}},
    {"carriage_returns", "alpha\r\nbeta\r\ngamma\r\n", 3, {"alpha", "beta", "gamma"}},
    {"first_word_only", "  alpha rest of line\n\tbeta\tx\ngamma   \n", 3, {"alpha", "beta", "gamma"}},
    {"other_white_space", "\valpha\f\n\fbeta\v\n", 2, {"alpha", "beta"}},
    {"last_line_without_newline", "alpha\nbeta", 2, {"alpha", "beta"}},
    {"line_of_78", k78 + "\nz\n", 2, {k78, "z"}},
    {"line_of_79", k79 + "\n", 1, {k79}},
    {"line_of_100_is_one_identifier", k100 + "\nz\n", 2, {k100, "z"}},
    {"words_after_a_long_first_word_ignored", std::string(79, 'e') + "  f g\n", 1, {std::string(79, 'e')}},
    {"word_after_long_white_space", std::string(200, ' ') + "late word\nz\n", 2, {"late", "z"}},
    {"huge_line", kHuge + "\n" + kHuge, 2, {kHuge, kHuge}},
    {"punctuation_kept", "a;b\n\"q\"\n", 2, {"a;b", "\"q\""}},
    {"comma_after_first_word", "a x,y\nb\t,\n", 2, {"a", "b"}},
    // Nothing after a NUL byte counts, but the line goes on to its newline.
    {"nul_ends_the_word", std::string("ab\0cd ef\nz\n", 11), 2, {"ab", "z"}},
    {"no_objects_no_lines", "", 0, {}},
};

class IdentifierRead : public testing::TestWithParam<GoodCase> {};

// Every accepted file has exactly n lines, so count equals n and badLine is left at 0.
TEST_P(IdentifierRead, FirstWordOfEachPiece) {
    const GoodCase& c = GetParam();
    ReadOutcome r = readFrom(c.content, c.n);
    ASSERT_EQ(r.result, IDS_OK);
    EXPECT_EQ(r.count, c.n);
    EXPECT_EQ(r.badLine, 0);
    EXPECT_EQ(r.ids, c.ids);
}

INSTANTIATE_TEST_SUITE_P(Table, IdentifierRead, testing::ValuesIn(kGood),
                         [](const testing::TestParamInfo<GoodCase>& info) { return std::string(info.param.name); });

struct BadCase {
    const char* name;
    std::string content;
    int n;
    int result;
    int count;
    int badLine;  // -1: not looked at
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

// count is the number of lines read, and reading stops at line n+1. So "many_lines_too_many"
// reports 4, not 7. A badLine of -1 leaves that output unchecked, as for every wrong count.
const BadCase kBad[] = {
    {"one_line_too_many", "a\nb\nc\nd\n", 3, IDS_WRONG_COUNT, 4, -1},
    {"many_lines_too_many", "a\nb\nc\nd\ne\nf\ng\n", 3, IDS_WRONG_COUNT, 4, -1},
    {"fewer_lines", "a\nb\n", 3, IDS_WRONG_COUNT, 2, -1},
    {"empty_file", "", 2, IDS_WRONG_COUNT, 0, -1},
    {"line_for_no_objects", "a\n", 0, IDS_WRONG_COUNT, 1, -1},
    {"long_lines_count_once", k100 + "\n" + kHuge + "\nz\n", 2, IDS_WRONG_COUNT, 3, -1},
    {"last_line_without_newline_counts", "a\nb", 1, IDS_WRONG_COUNT, 2, -1},
    {"long_line_one_short", k100 + "\n", 2, IDS_WRONG_COUNT, 1, -1},
    {"trailing_empty_line_counts", "a\nb\n\n", 2, IDS_WRONG_COUNT, 3, -1},
    // The count is checked before blank lines.
    {"blank_line_and_wrong_count", "a\n\nb\n", 2, IDS_WRONG_COUNT, 3, -1},
    {"blank_line", "a\n\nc\n", 3, IDS_EMPTY_IDENTIFIER, 3, 2},
    {"white_space_line", "a\nb\n \t\r\n", 3, IDS_EMPTY_IDENTIFIER, 3, 3},
    {"first_of_several_blanks", "\na\n\n", 3, IDS_EMPTY_IDENTIFIER, 3, 1},
    {"blank_line_after_long_line", k100 + "\n\nz\n", 3, IDS_EMPTY_IDENTIFIER, 3, 2},
    {"nul_first", std::string("a\n\0b\n", 5), 2, IDS_EMPTY_IDENTIFIER, 2, 2},
    {"comma_in_identifier", "a\nb,c\nd\n", 3, IDS_COMMA_IN_IDENTIFIER, 3, 2},
    {"comma_alone", "a\n,\n", 2, IDS_COMMA_IN_IDENTIFIER, 2, 2},
    {"comma_in_long_identifier", k100 + "," + k79 + "\n", 1, IDS_COMMA_IN_IDENTIFIER, 1, 1},
    // The first offending line is reported, whichever its fault.
    {"blank_before_comma", "\na,b\n", 2, IDS_EMPTY_IDENTIFIER, 2, 1},
    {"comma_before_blank", "a,b\n\n", 2, IDS_COMMA_IN_IDENTIFIER, 2, 1},
    {"comma_and_wrong_count", "a,b\n", 2, IDS_WRONG_COUNT, 1, -1},
};

class IdentifierReject : public testing::TestWithParam<BadCase> {};

// Whatever the fault, the rejected read stores a null identifier array.
TEST_P(IdentifierReject, ReportsCountOrBadLine) {
    const BadCase& c = GetParam();
    ReadOutcome r = readFrom(c.content, c.n);
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.count, c.count);
    if (c.badLine >= 0) {
        EXPECT_EQ(r.badLine, c.badLine);
    }
    EXPECT_TRUE(r.idsNull);
}

INSTANTIATE_TEST_SUITE_P(Table, IdentifierReject, testing::ValuesIn(kBad),
                         [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// With n = 2, reading stops after consuming the whole third line. This holds whether that line has
// 1 byte or 100000, so fgets next sees "d\n".
TEST(IdentifierStop, AfterTheFirstLineBeyondN) {
    // The third line is read whole, however long; the fourth stays unread.
    for (const std::string& third : {std::string("c"), kHuge}) {
        FILE* f = streamOf("a\nb\n" + third + "\nd\n");
        ASSERT_NE(f, nullptr);
        char** ids = nullptr;
        int count = 0;
        int bad = 0;
        EXPECT_EQ(readIdentifiers(f, 2, &ids, &count, &bad), IDS_WRONG_COUNT);
        EXPECT_EQ(count, 3);
        char rest[16] = {0};
        ASSERT_NE(fgets(rest, sizeof(rest), f), nullptr);
        EXPECT_STREQ(rest, "d\n");
        fclose(f);
    }
}

// A directory opens as a stream, but reading it fails.
TEST(IdentifierReadError, IsNotTakenForAnEmptyFile) {
    testsupport::TempDir dir;
    ASSERT_TRUE(dir.ok());
    // Some systems refuse to open a directory as a stream; the test is skipped there rather than
    // failed.
    FILE* f = fopen(dir.path().c_str(), "r");
    if (f == nullptr) {
        GTEST_SKIP() << "a directory does not open as a stream here";
    }
    char** ids = reinterpret_cast<char**>(1);
    int count = -1;
    int bad = -1;
    // The failed read reports count 0, as an empty file would, but its result is IDS_READ_ERROR
    // rather than IDS_WRONG_COUNT.
    EXPECT_EQ(readIdentifiers(f, 3, &ids, &count, &bad), IDS_READ_ERROR);
    EXPECT_EQ(ids, nullptr);
    EXPECT_EQ(count, 0);
    fclose(f);
}

// Messages name the file as given; "x.ids" below stands for its full path.
std::string withPath(std::string text, const std::string& path) {
    const std::string name = "x.ids";
    // The search resumes past the inserted path. A path that itself ends in "x.ids" is therefore
    // not rewritten again, and the loop cannot run forever.
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + path.size())) {
        text.replace(at, name.size(), path);
    }
    return text;
}

// What stands at the identifier file's path.
enum class IdPath {
    File,         // x.ids, holding the content
    Directory,    // x.ids, which opens but cannot be read
    Absent,       // nothing
    BelowAFile,   // x.ids in a "directory" that is a plain file
    TooLong,      // a name longer than any file name can be
    SymlinkLoop,  // x.ids, a link to itself: there, but it cannot be opened
};

// out and err are the exact stdout and stderr texts. An empty ids means loadIdentifiers must
// return null.
struct LoadCase {
    const char* name;
    IdPath at;
    const char* content;  // of the file
    int n;
    const char* out;
    const char* err;
    std::vector<std::string> ids;  // on success
};

void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.name;
}

// An unreadable directory and a link loop both abort with the same message after the progress
// text. A missing file, a path through a plain file and an overlong name all give x1..xn with no
// output.
const LoadCase kLoad[] = {
    {"read",
     IdPath::File,
     "a\nb\n",
     2,
     "Reading object identifiers from x.ids...2 object identifiers.\n",
     "",
     {"a", "b"}},
    {"directory",
     IdPath::Directory,
     nullptr,
     3,
     "Reading object identifiers from x.ids...",
     "Cannot read id file x.ids. Aborting.\n",
     {}},
    {"cannot_be_opened",
     IdPath::SymlinkLoop,
     nullptr,
     3,
     "Reading object identifiers from x.ids...",
     "Cannot read id file x.ids. Aborting.\n",
     {}},
    // Only a file that is not there gives the default identifiers, silently.
    {"absent", IdPath::Absent, nullptr, 2, "", "", {"x1", "x2"}},
    {"below_a_file", IdPath::BelowAFile, nullptr, 2, "", "", {"x1", "x2"}},
    {"name_too_long", IdPath::TooLong, nullptr, 2, "", "", {"x1", "x2"}},
    {"comma",
     IdPath::File,
     "a\nb\nc,d\n",
     3,
     "Reading object identifiers from x.ids...",
     "Identifier on line 3 of id file x.ids holds a comma. Aborting.\n",
     {}},
    {"count_of_real_lines",
     IdPath::File,
     "a\nb\nc",
     4,
     "Reading object identifiers from x.ids...",
     "Invalid number of lines in id file x.ids (3!=4). Aborting.\n",
     {}},
};

class IdentifierLoad : public testing::TestWithParam<LoadCase> {};

TEST_P(IdentifierLoad, ReportsOnTheStreams) {
    const LoadCase& c = GetParam();
    testsupport::TempDir dir;
    ASSERT_TRUE(dir.ok());
    std::string idFile = dir.file("x.ids");
    // Each case builds what stands at idFile. BelowAFile and TooLong change idFile itself, so the
    // later message comparison uses the path actually passed.
    switch (c.at) {
        case IdPath::File:
            testsupport::writeFile(idFile, c.content);
            break;
        case IdPath::Directory:
            ASSERT_EQ(mkdir(idFile.c_str(), 0755), 0);
            break;
        case IdPath::Absent:
            break;
        case IdPath::BelowAFile:
            testsupport::writeFile(dir.file("plain"), "a\nb\n");
            idFile = dir.file("plain/x.ids");
            break;
        case IdPath::TooLong:
            idFile = dir.file(std::string(300, 'i') + ".ids");
            break;
        case IdPath::SymlinkLoop:
            // A symbolic link naming itself exists as a directory entry, but every open of it
            // fails because resolving it never ends.
            ASSERT_EQ(symlink(idFile.c_str(), idFile.c_str()), 0);
            break;
    }
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Only the loadIdentifiers call runs while both streams are captured. Anything it prints, even
    // on success, must therefore match out and err exactly.
    char** ids = loadIdentifiers(idFile.c_str(), c.n);
    std::string err = testing::internal::GetCapturedStderr();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, withPath(c.out, idFile));
    EXPECT_EQ(err, withPath(c.err, idFile));
    if (c.ids.empty()) {
        EXPECT_EQ(ids, nullptr);
    } else {
        ASSERT_NE(ids, nullptr);
        // Exactly c.n pointers are compared, in file order.
        EXPECT_EQ(std::vector<std::string>(ids, ids + c.n), c.ids);
    }
    freeIdentifiers(ids, c.n);
}

INSTANTIATE_TEST_SUITE_P(Table, IdentifierLoad, testing::ValuesIn(kLoad),
                         [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

// Default identifiers are "x" followed by the position counted from 1, giving x1 to x12 for n =
// 12. They are copied into strings before being freed.
TEST(IdentifierDefaults, NumberedFromOne) {
    const int n = 12;
    char** ids = makeDefaultIdentifiers(n);
    ASSERT_NE(ids, nullptr);
    std::vector<std::string> got(ids, ids + n);
    freeIdentifiers(ids, n);
    std::vector<std::string> want;
    for (int i = 1; i <= n; i++) {
        want.push_back("x" + std::to_string(i));
    }
    EXPECT_EQ(got, want);
}

}  // namespace
