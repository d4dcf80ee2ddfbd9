// The text and byte primitives and the two replace-all routines.
#include <gtest/gtest.h>

#include <random>

#include "byte_finder.h"
#include "csv_table.h"
#include "run_state.h"
#include "text.h"

namespace {

// One run's tallies: files is 1 when the find text occurs anywhere in the content and 0 otherwise;
// places is the number of replacements made.
struct Counts {
    std::int64_t files;
    std::int64_t places;
};

Bytes ReplaceCounting(const Bytes& content, const Bytes& find, const Bytes& replacement,
                      Counts& counts) {
    // A fresh RunState per call keeps the counts to this one content before they are copied out.
    RunState state;
    Bytes result = ReplaceAllBytes(content, find, replacement, state);
    counts = {state.filesMatched, state.placesReplaced};
    return result;
}

// The loop exactly as the routine is defined: one new byte string per replacement.
Bytes ReferenceReplaceAll(const Bytes& content, const Bytes& find, const Bytes& replacement,
                          Counts& counts) {
    counts = {0, 0};
    Bytes work = content;
    if (BytesFind(work, find) != -1) counts.files += 1;
    // Positions are 1-based, as BytesFind("abcabc", "abc") returning 1 shows; the file was already
    // counted once if the untouched content holds a match.
    Position resume = 1;
    for (;;) {
        const Position found = BytesFind(work, find, resume);
        if (found == -1) break;
        counts.places += 1;
        work = BytesReplaceAt(work, found, BytesLength(find), replacement);
        // The search resumes just past the inserted text, so replaced text is never searched
        // again. "aaaa" with "aa" to "a" becomes "aaa" (resume 2), then "aa" (resume 3), then
        // stops with two places. With an empty replacement, "aabb" resumes at 2 in "ab", so the
        // "ab" the deletion joins stays.
        resume = found + BytesLength(replacement);
    }
    return work;
}

// The same loop over text: a start of 0 searches from the first byte, the search folds ASCII case
// and steps over double-byte characters as TextFind does, and TextLength counts bytes, so resume
// lands just past the replacement.
Text ReferenceReplaceAllText(const Text& text, const Text& find, const Text& replacement) {
    Text work = text;
    int resume = 0;
    for (;;) {
        const int found = TextFind(work, find, resume, true);
        if (found == -1) break;
        work = TextReplaceAt(work, found, TextLength(find), replacement);
        resume = found + TextLength(replacement);
    }
    return work;
}

TEST(ReplaceAllBytes, CasesOfTheDefinition) {
    struct Case {
        Bytes content, find, replacement, expected;
        Counts counts;
    };
    const Case cases[] = {
        {"aaaa", "aa", "a", "aa", {1, 2}},
        {"aba", "a", "aa", "aabaa", {1, 2}},             // a replacement holding find ends the loop
        {"aabb", "ab", "", "ab", {1, 1}},                // the ab a deletion brings together stays
        {"abab", "ab", "ab", "abab", {1, 2}},            // equal replacement still counts
        {"ABC", "abc", "x", "ABC", {0, 0}},              // exact, case-sensitive
        {"abc", "", "x", "abc", {0, 0}},                 // empty find matches nothing
        {"", "a", "x", "", {0, 0}},                      // empty content
        {"xyz", "q", "r", "xyz", {0, 0}},                // no occurrence
        {"\xB0\x41 A", "A", "B", "\xB0\x42 B", {1, 2}},  // a GBK second byte is a byte too
        {Bytes("a\0b\0", 4), Bytes("\0", 1), "-", "a-b-", {1, 2}},
        {"foo", "foo", "", "", {1, 1}},
        {"abcabc", "abc", "abcabc", "abcabcabcabc", {1, 2}},
    };
    for (const Case& c : cases) {
        Counts counts;
        EXPECT_EQ(ReplaceCounting(c.content, c.find, c.replacement, counts), c.expected)
            << c.content << " / " << c.find;
        EXPECT_EQ(counts.files, c.counts.files) << c.content << " / " << c.find;
        EXPECT_EQ(counts.places, c.counts.places) << c.content << " / " << c.find;
    }
}

TEST(ReplaceAllBytes, AgreesWithTheDefiningLoopOnRandomInputs) {
    // A fixed seed makes every round reproducible from the round number a failure prints.
    std::mt19937 random(20261211);
    // A small alphabet makes overlaps, adjacent and chained matches frequent.
    const char alphabet[] = {'a', 'b', '\x80', '\0'};
    // Lengths start at 0, so empty find texts and empty replacements come up too; the 0x80 and NUL
    // bytes check that high and zero bytes are plain bytes to the routine.
    auto randomBytes = [&](int maxLength) {
        Bytes bytes;
        const int length = std::uniform_int_distribution<int>(0, maxLength)(random);
        for (int i = 0; i < length; ++i) {
            bytes.push_back(alphabet[std::uniform_int_distribution<int>(0, 3)(random)]);
        }
        return bytes;
    };
    for (int round = 0; round < 20000; ++round) {
        const Bytes content = randomBytes(24);
        const Bytes find = randomBytes(3);
        const Bytes replacement = randomBytes(4);
        Counts expected, got;
        const Bytes reference = ReferenceReplaceAll(content, find, replacement, expected);
        ASSERT_EQ(ReplaceCounting(content, find, replacement, got), reference) << round;
        ASSERT_EQ(got.files, expected.files) << round;
        ASSERT_EQ(got.places, expected.places) << round;
        // The by-value form gives the same, with or without a match.
        RunState state;
        // A temporary Bytes goes to the by-value form, and a fresh RunState keeps its count apart
        // from the first call's.
        ASSERT_EQ(ReplaceAllBytes(Bytes(content), find, replacement, state), reference) << round;
        ASSERT_EQ(state.placesReplaced, expected.places) << round;
    }
}

// ReplaceAllText folds ASCII letters, so both "Ab" and "ab" become "-", and it never matches the
// second byte of a double-byte character.
TEST(ReplaceAllText, FollowsCharacterBoundariesAndFoldsAscii) {
    EXPECT_EQ(ReplaceAllText("C:/a/b/", "/", "\\"), "C:\\a\\b\\");
    EXPECT_EQ(ReplaceAllText("C:\\plain", "/", "\\"), "C:\\plain");
    EXPECT_EQ(ReplaceAllText("xAbcab", "ab", "-"), "x-c-");
    EXPECT_EQ(ReplaceAllText("\x81/x/", "/", "\\"), "\x81/x\\");  // 81 2F is one character
    EXPECT_EQ(ReplaceAllText("abc", "", "x"), "abc");
}

TEST(ReplaceAllText, AgreesWithTheDefiningLoopOnRandomInputs) {
    std::mt19937 random(7);
    // The 0xB1 lead byte joins the byte after it into one character, whether that is a slash, a
    // backslash or a letter, so character edges shift from round to round; find always has at
    // least one byte.
    const char alphabet[] = {'a', 'A', '/', '\xB1', '\\'};
    auto randomText = [&](int minLength, int maxLength) {
        Text text;
        const int length = std::uniform_int_distribution<int>(minLength, maxLength)(random);
        for (int i = 0; i < length; ++i) {
            text.push_back(alphabet[std::uniform_int_distribution<int>(0, 4)(random)]);
        }
        return text;
    };
    for (int round = 0; round < 20000; ++round) {
        const Text text = randomText(0, 16);
        const Text find = randomText(1, 3);
        const Text replacement = randomText(0, 3);
        ASSERT_EQ(ReplaceAllText(text, find, replacement),
                  ReferenceReplaceAllText(text, find, replacement))
            << round;
    }
}

// Positions are 1-based. A start below 1 searches from the first byte, a start one past the length
// fails, and a start on the last byte can still match there. With ignoreCase only A to Z fold, so
// 0xC0 and 0xE0 stay apart.
TEST(TextFind, PositionsStartsAndCase) {
    struct Case {
        Text text, find;
        int start;
        bool ignoreCase;
        int expected;
    };
    const Case cases[] = {
        {"xAbc", "aB", 1, true, 2},
        {"xAbc", "aB", 1, false, -1},
        {"abcabc", "abc", 2, false, 4},
        {"abcabc", "abc", 0, false, 1},
        {"abcabc", "abc", -3, false, 1},
        {"abcabc", "abc", 7, false, -1},
        {"abcabc", "c", 6, false, 6},
        {"a\xE9\x5C"
         "b",
         "\\", 0, false, -1},           // 0x5C after a lead byte is stepped over
        {"\xE9", "\xE9", 0, false, 1},  // a lone last lead byte is still a candidate
        {"ab", "", 0, false, -1},
        {"\xC1\x5A", "\x5A", 0, true, -1},  // inside a character: no candidate
        {"[Z]", "[z]", 0, true, 1},         // only A to Z fold
        {"\xC0", "\xE0", 0, true, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextFind(c.text, c.find, c.start, c.ignoreCase), c.expected)
            << c.text << " / " << c.find << " from " << c.start;
    }
}

// TextFindLast walks by characters, so the 0x5C in 92 5C belongs to a character and the answer is
// the last backslash that stands alone, at 3.
TEST(TextFindLast, SkipsSecondBytesOfDoubleByteCharacters) {
    EXPECT_EQ(TextFindLast("C:\\a\x92\x5C", "\\"), 3);
    EXPECT_EQ(TextFindLast("a\xE9\x5C"
                           "b",
                           "\\"),
              -1);
    EXPECT_EQ(TextFindLast("a\\b\\c", "\\"), 4);
    EXPECT_EQ(TextFindLast("abc", "x"), -1);
}

// BytesFind uses TextFind's 1-based positions and -1 for no match but looks at bytes alone; an
// empty find never matches.
TEST(BytesFind, StartPositionsAndEmptyFind) {
    EXPECT_EQ(BytesFind("abcabc", "abc"), 1);
    EXPECT_EQ(BytesFind("abcabc", "abc", 2), 4);
    EXPECT_EQ(BytesFind("abcabc", "abc", 7), -1);
    EXPECT_EQ(BytesFind("abc", "", 1), -1);
    EXPECT_EQ(BytesFind("\xE9\x5C", "\\"), 2);  // byte search knows no characters
}

// The finder against std::string_view::find: every needle length its compares take apart (1,
// 2-3, 4-7, 8-16, longer), every start, few letters so that the pair of bytes it looks for
// stands often without the rest; then long runs of one byte, which switch it to Boyer-Moore.
TEST(Finder, AgreesWithStringFindEverywhere) {
    std::mt19937 random(20);
    const std::string alphabet = "ab\xC4\xBF";
    const auto draw = [&](std::size_t length) {
        std::string s;
        for (std::size_t i = 0; i < length; ++i) s += alphabet[random() % alphabet.size()];
        return s;
    };
    for (int round = 0; round < 3000; ++round) {
        const std::string needle = draw(1 + random() % 20);
        const std::string haystack = draw(random() % 120);
        Finder finder(needle);
        // Starts run to one past the end, where the finder must give npos as find does.
        for (std::size_t from = 0; from <= haystack.size() + 1; ++from) {
            // Finder answers in 0-based positions and npos like std::string_view::find, not in the
            // 1-based positions of BytesFind.
            ASSERT_EQ(finder.Find(haystack, from), std::string_view(haystack).find(needle, from))
                << "needle " << needle << " in " << haystack << " from " << from;
        }
    }
    // Long runs of a come before each b, and "ab" repeats before the final "abac", so each needle
    // reaches its match only after many near misses.
    std::string runs = std::string(5000, 'a') + "ab" + std::string(3000, 'a') + "b";
    for (int i = 0; i < 2000; ++i) runs += "ab";  // abac: a false start at every other byte
    runs += "abac";
    for (const std::string& needle : {std::string("aaaab"), std::string("aab"),
                                      std::string(40, 'a') + "b", std::string("abac")}) {
        Finder finder(needle);
        std::size_t expected = 0, got = 0;
        // Each pass restarts one byte after the last match, so every occurrence, overlapping ones
        // included, is compared; the loop ends once both agree on npos.
        for (std::size_t from = 0; expected != std::string_view::npos; from = expected + 1) {
            expected = std::string_view(runs).find(needle, from);
            got = finder.Find(runs, from);
            ASSERT_EQ(got, expected) << needle << " from " << from;
        }
    }
}

// Cutting clamps: a negative or zero count gives nothing, and a count past the end gives the whole
// text. TextReplaceAt takes a 1-based position. Past the end it appends, a length past the end
// removes to the end, and a negative length inserts without removing, as "axbc" shows.
TEST(CuttingPrimitives, ClampInsteadOfFailing) {
    EXPECT_EQ(TextLeft("abc", -1), "");
    EXPECT_EQ(TextLeft("abc", 5), "abc");
    EXPECT_EQ(TextLeft("abc", 2), "ab");
    EXPECT_EQ(TextRight("abc", 0), "");
    EXPECT_EQ(TextRight("abc", 2), "bc");
    EXPECT_EQ(TextRight("abc", 9), "abc");
    EXPECT_EQ(TextRight("x\x81\x5C", 1), "\\");  // byte-based, not character-based
    EXPECT_EQ(TextReplaceAt("abc", 5, 2, "x"), "abcx");
    EXPECT_EQ(TextReplaceAt("abc", 0, 1, "x"), "xbc");
    EXPECT_EQ(TextReplaceAt("abc", 2, 10, ""), "a");
    EXPECT_EQ(TextReplaceAt("abc", 2, -1, "x"), "axbc");
    EXPECT_EQ(BytesReplaceAt("abc", 2, 1, "XY"), "aXYc");
}

// TextCompare orders case-sensitively on unsigned bytes, so 0xB0 sorts after "a", and a prefix
// comes first. TextJoin concatenates, and empty or default-built parts add nothing. IntToText
// handles values past 32 bits, and TextLength counts bytes: 2 for one GBK character.
TEST(SmallPrimitives, CompareJoinNumbers) {
    EXPECT_EQ(TextCompare("", Text()), 0);
    EXPECT_NE(TextCompare("a", "A"), 0);
    EXPECT_EQ(TextCompare("a", "b"), -1);
    EXPECT_EQ(TextCompare("\xB0", "a"), 1);  // unsigned bytes
    EXPECT_EQ(TextCompare("ab", "a"), 1);
    EXPECT_EQ(TextJoin({"a", "", "bc", Text()}), "abc");
    EXPECT_EQ(IntToText(-5), "-5");
    EXPECT_EQ(IntToText(0), "0");
    EXPECT_EQ(IntToText(3000000000LL), "3000000000");
    EXPECT_EQ(TextLength("\xD6\xD0"), 2);
    EXPECT_EQ(TextToBytes("ab"), "ab");
}

}  // namespace

// Each table starts with the UTF-8 BOM and ends each row with CRLF. A cell holding a comma, quote
// or line break is quoted with its quotes doubled. One starting with =, @ or - gets a leading
// apostrophe, put inside the quotes when both apply; signed numbers such as -5 and +3.5 are kept
// as they are.
TEST(CsvTable, CellsAsSpreadsheetsReadThem) {
    struct Case {
        const char* cell;
        const char* written;
    } cases[] = {
        {"plain", "plain"},
        {u8"中文", u8"中文"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},  // never run as a formula
        {"@SUM(A1)", "'@SUM(A1)"},
        {"-cmd", "'-cmd"},
        {"-5", "-5"},  // a number stays one
        {"+3.5", "+3.5"},
        {"-", "'-"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CsvTable({{c.cell}}), Bytes("\xEF\xBB\xBF") + c.written + "\r\n") << c.cell;
    }
    // Cells are joined with commas, so an empty last cell leaves the row ending in a comma.
    EXPECT_EQ(CsvTable({{"a", "b"}, {"1", ""}}),
              "\xEF\xBB\xBF"
              "a,b\r\n1,\r\n");
}
