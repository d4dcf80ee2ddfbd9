// Several literal pairs in one pass: streamed in chunks down to one byte, the replacer must give
// what a plain loop over the whole text gives (at each place the leftmost match, the earlier pair
// at one place, never inside a replacement), on every kind of character boundary.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "chunk_feed.h"
#include "pairs_replace.h"
#include "text_encoding.h"

namespace {

struct Expected {
    std::string content;
    std::vector<std::int64_t> places;
};

// Where the characters of text begin, walked from its first byte.
std::vector<bool> CharacterStarts(const std::string& text, MatchBoundary boundary) {
    std::vector<bool> starts(text.size() + 1, boundary == MatchBoundary::AnyByte);
    for (std::size_t i = 0; i <= text.size();) {
        starts[i] = true;
        if (i == text.size()) break;
        i += boundary == MatchBoundary::EvenOffset ? 2 : AnsiCharacterLength(text, i);
        if (i > text.size()) break;
    }
    return starts;
}

// The plain loop: at each place from the left, the pairs in their order.
Expected Reference(const std::string& text, const std::vector<TextPair>& pairs,
                   MatchBoundary boundary) {
    const std::vector<bool> starts = CharacterStarts(text, boundary);
    Expected expected{std::string(), std::vector<std::int64_t>(pairs.size(), 0)};
    for (std::size_t at = 0; at < text.size();) {
        bool replaced = false;
        for (std::size_t p = 0; p < pairs.size() && !replaced; ++p) {
            const std::string& find = pairs[p].find;
            if (find.empty() || text.compare(at, find.size(), find) != 0 || !starts[at]) continue;
            const std::size_t stop = at + find.size();
            // ANSI: it would end inside a character.
            if (boundary == MatchBoundary::AnsiCharacter && !starts[stop]) continue;
            expected.content += pairs[p].replacement;
            ++expected.places[p];
            at = stop;
            replaced = true;
        }
        if (!replaced) expected.content += text[at++];
    }
    return expected;
}

TEST(PairsReplacer, EqualsThePlainLoopForEveryChunking) {
    std::mt19937 random(19);
    auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    // Few letters, so that finds overlap, share prefixes and suffixes, and meet chunk edges;
    // D5 66 is one GBK character whose second byte is the letter f.
    // GBK pairs, a trail byte in the ASCII range, and the digits of GB18030's four bytes.
    const std::string alphabet = "abf\xD5\x66\x81\x36\x39";
    auto text = [&](std::size_t length) {
        std::string s;
        for (std::size_t i = 0; i < length; ++i) s += alphabet[below(alphabet.size())];
        return s;
    };
    const MatchBoundary boundaries[] = {MatchBoundary::AnyByte, MatchBoundary::AnsiCharacter,
                                        MatchBoundary::EvenOffset};
    for (int trial = 0; trial < 6000; ++trial) {
        std::vector<TextPair> pairs(2 + below(5));
        for (TextPair& pair : pairs) {
            pair.find = text(below(5));  // empty now and then: such a pair matches nothing
            pair.replacement = text(below(4));
        }
        if (trial % 5 == 0) pairs.back().find = pairs.front().find;  // the first one wins
        const std::string input = text(below(trial % 4 == 0 ? 300 : 40));
        const MatchBoundary boundary = boundaries[trial % 3];
        const Expected expected = Reference(input, pairs, boundary);

        PairsReplacer replacer(pairs, 1 + below(trial % 2 ? 3 : 20), boundary);
        CollectingOutput output(input);
        Feed(replacer, input, output, [&] { return 1 + below(8); });
        const std::string got = replacer.places() > 0 ? output.result : input;
        ASSERT_EQ(got, expected.content)
            << "trial " << trial << " input " << ::testing::PrintToString(input) << " boundary "
            << static_cast<int>(boundary);
        for (std::size_t p = 0; p < pairs.size(); ++p) {
            ASSERT_EQ(replacer.placesOf(p), expected.places[p])
                << "trial " << trial << " pair " << p;
        }
    }
}

TEST(PairsReplacer, KnownAnswers) {
    struct Case {
        const char* name;
        std::vector<TextPair> pairs;
        std::string input, output;
    };
    const Case cases[] = {
        {"a swap", {{"A", "B"}, {"B", "A"}}, "ABBA", "BAAB"},
        {"a chain is not followed", {{"A", "B"}, {"B", "C"}}, "AB", "BC"},
        {"the earlier pair wins at one place", {{"ab", "1"}, {"abc", "2"}}, "abcd", "1cd"},
        {"the leftmost place wins", {{"bc", "1"}, {"abcd", "2"}}, "abcd", "2"},
        {"a longer earlier text still in progress", {{"abcd", "1"}, {"bc", "2"}}, "abce", "a2e"},
        {"a replacement is not searched again", {{"a", "aa"}, {"aa", "b"}}, "aaa", "aaaaaa"},
        // 說 is D5 66: its second byte is no f of its own; 的可 (B5 C4 BF C9) holds 目 (C4 BF).
        {"GBK characters are never cut",
         {{"f", "F"}, {"\xC4\xBF", "X"}},
         "\xD5\x66 f \xB5\xC4\xBF\xC9",
         "\xD5\x66 F \xB5\xC4\xBF\xC9"},
        // 😀 in GB18030 is 94 39 FC 36: neither digit is one of its own.
        {"GB18030 characters are never cut",
         {{"6", "X"}, {"9", "Y"}, {"\xFC\x36", "Z"}},
         "\x94\x39\xFC\x36 9 6",
         "\x94\x39\xFC\x36 Y X"},
    };
    for (const Case& c : cases) {
        PairsReplacer replacer(c.pairs, 3, MatchBoundary::AnsiCharacter);
        CollectingOutput output(c.input);
        Feed(replacer, c.input, output, [] { return std::size_t(2); });
        EXPECT_EQ(replacer.places() > 0 ? output.result : c.input, c.output) << c.name;
    }
}

TEST(PairsReplacer, AThousandPairsScanOnce) {
    // Every find text shares its first bytes with the others: the automaton, not a loop over
    // the pairs, keeps this linear.
    std::vector<TextPair> pairs;
    for (int i = 0; i < 1000; ++i) pairs.push_back({"key" + std::to_string(i) + ";", "k"});
    std::string input;
    for (int i = 0; i < 20000; ++i) input += "key" + std::to_string(i % 1500) + "; ";
    PairsReplacer replacer(pairs, 4096);
    CollectingOutput output(input);
    Feed(replacer, input, output, [] { return std::size_t(4096); });
    std::int64_t expected = 0;
    for (int i = 0; i < 20000; ++i) expected += i % 1500 < 1000 ? 1 : 0;
    EXPECT_EQ(replacer.places(), expected);
    EXPECT_EQ(replacer.placesOf(7), 14);  // key7; at 7, 1507, ... below 20000
}

}  // namespace
