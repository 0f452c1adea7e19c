// Reading the identifier file in pieces, its count and blank-line rules, and
// the default identifiers.

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "app/identifiers.h"

namespace {

// A stream holding exactly the given bytes, positioned at the start.
FILE* streamOf(const std::string& content) {
    // tmpfile gives an anonymous read-write file. The bytes are written and then rewound so that
    // the reader starts at the first byte. On failure the null pointer is passed on, and readFrom
    // then returns an outcome whose fields are all unset.
    FILE* f = tmpfile();
    if (f != nullptr) {
        fwrite(content.data(), 1, content.size(), f);
        rewind(f);
    }
    return f;
}

// Every field starts at a value the reader would not produce on success (-1, or false). A field
// the reader never writes therefore stays recognisable in a failed check.
struct ReadOutcome {
    int result = -1;
    int count = -1;
    int blankLine = -1;
    bool idsNull = false;
    std::vector<std::string> ids;
};

// Runs readIdentifiers on an in-memory copy of content with n objects. It copies the n strings out
// only when the result is IDS_OK, and releases them with freeIdentifiers using the same n.
ReadOutcome readFrom(const std::string& content, int n) {
    ReadOutcome outcome;
    FILE* f = streamOf(content);
    if (f == nullptr) {
        return outcome;
    }
    char** ids = reinterpret_cast<char**>(1);  // must be overwritten
    outcome.result = readIdentifiers(f, n, &ids, &outcome.count, &outcome.blankLine);
    fclose(f);
    // Because ids started as the non-null sentinel, idsNull is true only when the reader itself
    // stored null.
    outcome.idsNull = ids == nullptr;
    // On any other result the sentinel may still be in ids, so nothing is read through it or
    // freed.
    if (outcome.result == IDS_OK && ids != nullptr) {
        for (int i = 0; i < n; i++) {
            outcome.ids.push_back(ids[i]);
        }
        freeIdentifiers(ids, n);
    }
    return outcome;
}

// These lengths sit around the piece size the cases rely on. A line of 78 characters stays one
// piece, while 79 characters split off the newline as a second piece. k100 is 79 'c' followed by
// 21 'd', so it reads as two identifiers of 79 and 21 characters.
const std::string k79(79, 'a');
const std::string k78(78, 'b');
const std::string k100 = std::string(79, 'c') + std::string(21, 'd');

struct GoodCase {
    const char* name;
    std::string content;
    int n;
    std::vector<std::string> ids;
};

void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }

// Each case gives file bytes, n, and the expected identifier of each piece. That identifier is the
// first word, with \r, \t, \v and \f treated as white space and punctuation kept.
const GoodCase kGood[] = {
    {"one_per_line", "alpha\nbeta\ngamma\n", 3, {"alpha", "beta", "gamma"}},
    {"carriage_returns", "alpha\r\nbeta\r\ngamma\r\n", 3, {"alpha", "beta", "gamma"}},
    {"first_word_only", "  alpha rest of line\n\tbeta\tx\ngamma   \n", 3,
     {"alpha", "beta", "gamma"}},
    {"other_white_space", "\valpha\f\n\fbeta\v\n", 2, {"alpha", "beta"}},
    {"last_line_without_newline", "alpha\nbeta", 2, {"alpha", "beta"}},
    {"line_of_78_is_one_piece", k78 + "\nz\n", 2, {k78, "z"}},
    {"line_of_100_gives_two_pieces", k100 + "\n", 2, {std::string(79, 'c'), std::string(21, 'd')}},
    {"second_piece_first_word", std::string(79, 'e') + "  f g\n", 2,
     {std::string(79, 'e'), "f"}},
    {"punctuation_kept", "a,b\n\"q\"\n", 2, {"a,b", "\"q\""}},
    {"no_objects_no_lines", "", 0, {}},
};

class IdentifierRead : public testing::TestWithParam<GoodCase> {};

// A successful read must report exactly n pieces and a blank-line index of 0.
TEST_P(IdentifierRead, FirstWordOfEachPiece) {
    const GoodCase& c = GetParam();
    ReadOutcome r = readFrom(c.content, c.n);
    ASSERT_EQ(r.result, IDS_OK);
    EXPECT_EQ(r.count, c.n);
    EXPECT_EQ(r.blankLine, 0);
    EXPECT_EQ(r.ids, c.ids);
}

// The case name becomes the test name suffix, so names must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, IdentifierRead, testing::ValuesIn(kGood),
                         [](const testing::TestParamInfo<GoodCase>& info) {
                             return std::string(info.param.name);
                         });

// count is the number of pieces read when the reader stopped. blankLine is the one-based index of
// the first empty piece.
struct BadCase {
    const char* name;
    std::string content;
    int n;
    int result;
    int count;
    int blankLine;  // -1: not looked at
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// With too many pieces the count is n+1, because reading stops at the first extra piece: seven
// lines with n=3 give 4. With too few pieces it is the true count. In "a\n\nc\n" the empty second
// line gives blankLine 2.
const BadCase kBad[] = {
    {"one_line_too_many", "a\nb\nc\nd\n", 3, IDS_WRONG_COUNT, 4, -1},
    {"many_lines_too_many", "a\nb\nc\nd\ne\nf\ng\n", 3, IDS_WRONG_COUNT, 4, -1},
    {"fewer_lines", "a\nb\n", 3, IDS_WRONG_COUNT, 2, -1},
    {"empty_file", "", 2, IDS_WRONG_COUNT, 0, -1},
    {"line_for_no_objects", "a\n", 0, IDS_WRONG_COUNT, 1, -1},
    {"line_of_79_gives_two_pieces", k79 + "\n", 1, IDS_WRONG_COUNT, 2, -1},
    {"line_of_100_counts_twice", k100 + "\nz\n", 2, IDS_WRONG_COUNT, 3, -1},
    {"trailing_empty_line_counts", "a\nb\n\n", 2, IDS_WRONG_COUNT, 3, -1},
    // The count is checked before blank lines.
    {"blank_line_and_wrong_count", "a\n\nb\n", 2, IDS_WRONG_COUNT, 3, -1},
    {"blank_line", "a\n\nc\n", 3, IDS_EMPTY_IDENTIFIER, 3, 2},
    {"white_space_line", "a\nb\n \t\r\n", 3, IDS_EMPTY_IDENTIFIER, 3, 3},
    {"first_of_several_blanks", "\na\n\n", 3, IDS_EMPTY_IDENTIFIER, 3, 1},
    {"newline_left_after_79", k79 + "\n", 2, IDS_EMPTY_IDENTIFIER, 2, 2},
};

class IdentifierReject : public testing::TestWithParam<BadCase> {};

// Every rejection must leave the identifier array null as well as reporting its result.
TEST_P(IdentifierReject, ReportsCountOrBlankLine) {
    const BadCase& c = GetParam();
    ReadOutcome r = readFrom(c.content, c.n);
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.count, c.count);
    if (c.blankLine >= 0) {
        EXPECT_EQ(r.blankLine, c.blankLine);
    }
    EXPECT_TRUE(r.idsNull);
}

INSTANTIATE_TEST_SUITE_P(Table, IdentifierReject, testing::ValuesIn(kBad),
                         [](const testing::TestParamInfo<BadCase>& info) {
                             return std::string(info.param.name);
                         });

// With n=2 the reader takes the third line, reports count 3 and stops. fgets then proves the
// fourth line is still unread.
TEST(IdentifierStop, AtTheFirstPieceBeyondN) {
    FILE* f = streamOf("a\nb\nc\nd\n");
    ASSERT_NE(f, nullptr);
    char** ids = nullptr;
    int count = 0;
    int blank = 0;
    EXPECT_EQ(readIdentifiers(f, 2, &ids, &count, &blank), IDS_WRONG_COUNT);
    EXPECT_EQ(count, 3);
    // The third piece was taken; the fourth is still unread.
    char rest[16] = {0};
    ASSERT_NE(fgets(rest, sizeof(rest), f), nullptr);
    EXPECT_STREQ(rest, "d\n");
    fclose(f);
}

TEST(IdentifierDefaults, NumberedFromOne) {
    const int n = 12;
    // The strings are copied into got before freeIdentifiers releases them. They are expected to
    // be "x1" through "x12".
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
